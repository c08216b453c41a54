#pragma once

#include "core/Color.h"

#include <QImage>
#include <QWidget>

namespace lumadeck {

// The cover art of the music pane: a picture filling the square (cropped to
// it), or a template image drawn small in one colour when the track has no
// art. Fades with opacity() as the pane grows and shrinks.
class CoverView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CoverView)
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)

public:
    static constexpr qreal kCornerRadius = 4.0;

    explicit CoverView(QWidget *parent = nullptr);

    QImage image() const { return m_image; }
    bool isTemplate() const { return m_template; }
    // A picture of the track, drawn as it is.
    void setImage(const QImage &image);
    // A shape drawn in templateColor(), centred at its own size.
    void setTemplateImage(const QImage &image);
    void clear();

    Color templateColor() const { return m_templateColor; }
    void setTemplateColor(const Color &color);

    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    QImage m_fitted;
    bool m_template = false;
    Color m_templateColor = Color::secondaryLabelColor();
    qreal m_opacity = 1.0;
};

} // namespace lumadeck
