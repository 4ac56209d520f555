#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace vorn {

// Text box with an ellipsis button at its right end: the in-cell editor of columns whose
// value is usually picked from a dialog but may also be typed.
class ButtonLineEdit : public QWidget
{
    Q_OBJECT
public:
    explicit ButtonLineEdit(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *button() const { return m_button; }

signals:
    void buttonClicked();

private:
    QLineEdit *m_edit;
    QToolButton *m_button;
};

} // namespace vorn
