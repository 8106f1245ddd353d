// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The about box: who made the tool, and the contributors page with its
// scrolling thanks. Two pages without visible tabs; one button toggles them.

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class QTabWidget;

namespace ql::gui {

class ScrollingText;

class TFrmAbout : public QDialog {
    Q_OBJECT

public:
    explicit TFrmAbout(QWidget* owner = nullptr);

public slots:
    void btn_helperClick();
    void btn_OKClick();

public:
    // Components, by their object names.
    QLabel* WaterImg_about = nullptr;
    QTabWidget* pgc_info = nullptr;
    QWidget* ts_author = nullptr;
    QWidget* ts_people = nullptr;
    QLabel* lbl_about = nullptr;
    QLabel* lbl_author = nullptr;
    QLabel* lbl_QQ = nullptr;
    QLabel* lbl_Email = nullptr;
    QLabel* lbl_Rights = nullptr;
    ScrollingText* scr_people = nullptr;
    QFrame* bvl_about = nullptr;
    QPushButton* btn_helper = nullptr;
    QPushButton* btn_OK = nullptr;

protected:
    // The text scrolls only while its page is on screen.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormCreate();
    void ApplyPaletteColours();
};

}  // namespace ql::gui
