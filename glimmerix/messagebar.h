#ifndef GLIMMERIX_MESSAGEBAR_H
#define GLIMMERIX_MESSAGEBAR_H

#include <QFrame>

class QLabel;
class QPushButton;
class QToolButton;

// A bar above the picture that tells something about the document, with one
// button that acts on it and one that closes the bar (as KDE's message widget).
class MessageBar : public QFrame
{
    Q_OBJECT

public:
    explicit MessageBar(QWidget *parent = nullptr);

    // Shows the bar with this text and a button of this text.
    void showMessage(const QString &text, const QString &buttonText);
    QString text() const;

    QPushButton *actionButton() const { return button; }
    QToolButton *closeButton() const { return closer; }

signals:
    void actionPressed();
    // The bar was shown or hidden.
    void visibilityChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QLabel *message;
    QPushButton *button;
    QToolButton *closer;
};

#endif
