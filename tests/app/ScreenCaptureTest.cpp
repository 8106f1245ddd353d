// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/capture/ScreenCapture.h"

#include "tests/support/JpegHeader.h"
#include "tests/support/TempDir.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <gtest/gtest.h>

#include <filesystem>

namespace ql {
namespace {

namespace fs = std::filesystem;

// Lists the entries of dir, or nothing when dir is missing or is not a directory, so a test can
// check for no pictures even when the capture never created ScreenPic, without directory_iterator
// throwing.
std::vector<fs::path> FilesIn(const fs::path& dir)
{
    std::vector<fs::path> files;
    if (fs::is_directory(dir))
        for (const auto& e : fs::directory_iterator(dir))
            files.push_back(e.path());
    return files;
}

TEST(ScreenCaptureTest, GrabIsThePrimaryScreenAsPackedRgb)
{
    const QSize screen = QGuiApplication::primaryScreen()->size();
    RgbImage bitmap;
    CaptureScreen(bitmap);
    EXPECT_EQ(bitmap.width, screen.width());
    EXPECT_EQ(bitmap.height, screen.height());
    // Three bytes per pixel with no row padding, so a 1920 x 1080 screen gives 1920 * 1080 * 3 =
    // 6,220,800 bytes.
    EXPECT_EQ(bitmap.rgb.size(), static_cast<size_t>(screen.width() * screen.height() * 3));
}

TEST(ScreenCaptureTest, RowsLoseQImagePaddingAndKeepTheirColours)
{
    // Width 3: QImage pads each 9-byte row to 12.
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::black);
    image.setPixelColor(2, 0, QColor(10, 20, 30));
    image.setPixelColor(0, 1, QColor(200, 100, 50));
    const RgbImage rgb = ToRgbImage(image);
    // 3 x 2 pixels at 3 bytes each is 18; the padded rows would have made 24.
    ASSERT_EQ(rgb.rgb.size(), 18u);
    // Pixel (2, 0) is the last of row 0, so it sits at bytes 6 to 8.
    EXPECT_EQ((std::vector<int>{rgb.rgb[6], rgb.rgb[7], rgb.rgb[8]}), (std::vector<int>{10, 20, 30}));
    // Pixel (0, 1) starts row 1 at byte 9 = 3 * 3, which holds only if each row was packed to
    // width * 3 bytes.
    EXPECT_EQ((std::vector<int>{rgb.rgb[9], rgb.rgb[10], rgb.rgb[11]}), (std::vector<int>{200, 100, 50}));
}

TEST(ScreenCaptureTest, FirstCaptureMakesScreenPicWithOneJpegOfTheScreenSize)
{
    test::TempDir app;
    const QSize screen = QGuiApplication::primaryScreen()->size();
    // The temporary directory starts without ScreenPic, so the capture has to create it.
    const std::string file = CaptureScreenToFile(app.File("ScreenPic"));

    const auto files = FilesIn(app.File("ScreenPic"));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].string(), file);
    const std::string name = files[0].filename().string();
    // The name holds the clock time, so only its length, "xl" plus 14 digits plus ".jpg" (20
    // characters), and its prefix are checked.
    EXPECT_EQ(name.size(), std::string("xl20240131235958.jpg").size()) << name;
    EXPECT_EQ(name.rfind("xl", 0), 0u) << name;

    const test::JpegHeader h = test::ReadJpegHeader(file);
    ASSERT_TRUE(h.ok);
    EXPECT_EQ(h.width, screen.width());
    EXPECT_EQ(h.height, screen.height());
    // Three components and a baseline (not progressive) encoding.
    EXPECT_EQ(h.components, 3);
    EXPECT_FALSE(h.progressive);
    EXPECT_EQ(QImage(QString::fromStdString(file)).size(), screen);
}

TEST(ScreenCaptureTest, RefusedGrabWritesNothing)
{
    test::TempDir app;
    // Both a null image and a 0 x 0 one count as a refused grab.
    const ScreenGrabber refused[] = {
        [] { return QImage(); },                             // null
        [] { return QImage(0, 0, QImage::Format_RGB888); },  // empty
    };
    for (const auto& grab : refused) {
        EXPECT_THROW(CaptureScreenToFile(app.File("ScreenPic"), grab), CaptureError);
        // After each throw there is still no file, whether or not ScreenPic was made.
        EXPECT_TRUE(FilesIn(app.File("ScreenPic")).empty());
    }
    RgbImage kept;
    kept.width = 1;
    kept.height = 1;
    kept.rgb = {1, 2, 3};
    // The grab fails before the output bitmap is touched, so its old 1 x 1 contents survive.
    EXPECT_THROW(CaptureScreen(kept, refused[0]), CaptureError);
    EXPECT_EQ(kept.width, 1);  // the bitmap is left as it was
}

TEST(ScreenCaptureTest, UnwritableScreenPicFailsWithoutAFile)
{
    // A file where the directory should be: fails for root too.
    test::TempDir app;
    app.Write("ScreenPic", "not a directory");
    EXPECT_THROW(CaptureScreenToFile(app.File("ScreenPic")), FileError);
    // The blocking file's content is unchanged, so the failed capture neither replaced it nor
    // wrote into it.
    EXPECT_EQ(test::ReadFile(app.File("ScreenPic")), "not a directory");
}

}  // namespace
}  // namespace ql
