/*
 * A timer steps a frame counter and asks for a repaint, and the paint handler derives the picture
 * from that counter and the widget's size. Whether the timer runs is the on/off state. Stopping
 * keeps the counter, so the next start goes on from the same dot.
 */
#include "app/ActivityIndicator.h"

#include <cmath>
#include <numbers>

#include <QPainter>

namespace kanorive {
namespace {
constexpr int kDots = 8;
constexpr int kFrameMs = 50;
}  // namespace

ActivityIndicator::ActivityIndicator(QWidget* parent) : QWidget(parent) {
    frameTimer_.setInterval(kFrameMs);
    connect(&frameTimer_, &QTimer::timeout, this, [this] {
        frame_ = (frame_ + 1) % kDots;
        update();
    });
}

void ActivityIndicator::SetAnimate(bool animate) {
    // Starting a running QTimer again would begin its interval anew and delay the next frame.
    if (animate == Animate()) {
        return;
    }
    if (animate) {
        frameTimer_.start();
    } else {
        frameTimer_.stop();
    }
    update();
}

void ActivityIndicator::paintEvent(QPaintEvent* /*event*/) {
    if (!Animate()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QPointF centre = QRectF(rect()).center();
    const double side = std::min(width(), height());
    const double orbit = side * 0.36;
    const double dot = side * 0.09;
    for (int i = 0; i < kDots; ++i) {
        // The dot at the current frame is the head; the ones behind it fade.
        const int age = (frame_ - i + kDots) % kDots;
        QColor colour(Qt::black);
        colour.setAlphaF(1.0 - 0.11 * age);
        painter.setBrush(colour);
        const double angle = 2 * std::numbers::pi * i / kDots;
        // Dot 0 is at the top and the order is clockwise, since y grows downwards: i = 2 lies
        // right of the centre.
        const QPointF at(centre.x() + orbit * std::sin(angle), centre.y() - orbit * std::cos(angle));
        painter.drawEllipse(at, dot, dot);
    }
}

}  // namespace kanorive
