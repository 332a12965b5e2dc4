/*
 * Builds a bar in tooltip colours that holds a wrapping message, a push button that is passed on
 * as actionPressed and a close button that hides the bar. Each show or hide emits
 * visibilityChanged, whether it comes from showMessage or from the close button.
 */
#include "messagebar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

MessageBar::MessageBar(QWidget *parent)
    : QFrame(parent)
    , message(new QLabel)
    , button(new QPushButton)
    , closer(new QToolButton)
{
    setFrameShape(QFrame::StyledPanel);
    // Without autoFillBackground the frame stays transparent, so the ToolTipBase role would never
    // be painted.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    message->setWordWrap(true);
    message->setForegroundRole(QPalette::ToolTipText);
    closer->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    closer->setAutoRaise(true);
    closer->setToolTip(tr("Close"));
    closer->setAccessibleName(tr("Close"));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 4, 4);
    row->addWidget(message, 1);
    row->addWidget(button);
    row->addWidget(closer);

    connect(button, &QPushButton::clicked, this, &MessageBar::actionPressed);
    connect(closer, &QToolButton::clicked, this, &MessageBar::hide);
    // The bar starts hidden and appears only through showMessage or show.
    hide();
}

void MessageBar::showMessage(const QString &text, const QString &buttonText)
{
    message->setText(text);
    button->setText(buttonText);
    show();
}

QString MessageBar::text() const
{
    return message->text();
}

void MessageBar::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // This is emitted after the base handler, so listeners see the bar already visible.
    emit visibilityChanged();
}

void MessageBar::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    emit visibilityChanged();
}
