#include "platform/qt/FormParts.h"

#include <QLabel>
#include <QPushButton>

namespace ql::qt {

QLabel* FormLabel(QWidget* parent, const char* name, const QString& text, int x, int y) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->move(x, y);
  label->adjustSize();
  return label;
}

QPushButton* FormButton(QWidget* parent, const char* name, const QString& caption, const QRect& rect) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(rect);
  return button;
}

}  // namespace ql::qt
