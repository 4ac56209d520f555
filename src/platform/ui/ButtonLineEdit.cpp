/*
 * Builds the editor from a frameless line edit and a tool button placed side by side with no
 * margins or spacing, and re-emits the button's click as buttonClicked().
 */
#include "ButtonLineEdit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace vorn {

ButtonLineEdit::ButtonLineEdit(QWidget *parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_button(new QToolButton(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_edit->setFrame(false);
    m_button->setText(QStringLiteral("…"));
    m_button->setObjectName(QStringLiteral("ellipsisButton"));
    // The button takes no focus and the widget hands its own focus to the line edit, so clicking
    // the button leaves typing focus in the text.
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setCursor(Qt::ArrowCursor);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
    setFocusProxy(m_edit);
    setAutoFillBackground(true);
    connect(m_button, &QToolButton::clicked, this, &ButtonLineEdit::buttonClicked);
}

QString ButtonLineEdit::text() const
{
    return m_edit->text();
}

void ButtonLineEdit::setText(const QString &text)
{
    m_edit->setText(text);
}

} // namespace vorn
