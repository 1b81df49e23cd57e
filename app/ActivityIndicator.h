#pragma once

#include <QTimer>
#include <QWidget>

namespace kanorive {

// The busy indicator: black dots chasing round a circle, a new frame every 50 ms. Draws nothing while idle.
class ActivityIndicator : public QWidget {
    Q_OBJECT
public:
    explicit ActivityIndicator(QWidget* parent = nullptr);

    void SetAnimate(bool animate);
    bool Animate() const { return frameTimer_.isActive(); }
    int Frame() const { return frame_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer frameTimer_;
    int frame_ = 0;
};

}  // namespace kanorive
