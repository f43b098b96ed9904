#pragma once

#include <QFrame>
#include <QPoint>
#include <QSize>
#include <QTimer>

class QLabel;

namespace velmar::widgets {

// The point inside a widget of this size that a balloon points at: x = 0
// stands for a quarter of the width, y = 0 for half the height.
QPoint balloonPoint(const QSize &widgetSize, int x, int y);

// A balloon hint: a bold title and a text in a tool-tip coloured frame whose
// corner points at a spot of the screen; it hides itself after a time-out.
class BalloonHint : public QFrame {
    Q_OBJECT
public:
    explicit BalloonHint(QWidget *parent = nullptr);

    void showAt(const QString &title, const QString &text, const QPoint &globalPos, int hideAfterMs = 4000);
    QString title() const;
    QString text() const;

    // The one balloon of the process (created on first use).
    static BalloonHint &instance();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QLabel *title_;
    QLabel *text_;
    QTimer hideTimer_;
};

} // namespace velmar::widgets
