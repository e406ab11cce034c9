// Balloon text laid out and drawn by QTextDocument.
#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTextDocument>

#include <cmath>

#include "platform_qt/qt_desktop.h"

namespace platform::qt {

namespace {

// The text is laid out once, in the constructor, and its size is kept. draw and anchor_at only
// read that layout, so both count from the text's top-left corner.
class QtMarkupLayout final : public MarkupLayout {
public:
    QtMarkupLayout(const std::string& html, const std::string& style_sheet, int max_width) {
        doc_.setDocumentMargin(0);
        // The default style sheet takes effect while HTML is parsed, so it has to be set before
        // setHtml.
        doc_.setDefaultStyleSheet(QString::fromStdString(style_sheet));
        doc_.setHtml(QString::fromStdString(html));
        // Lines as long as the text wants, wrapped at max_width.
        doc_.setTextWidth(-1);
        qreal ideal = doc_.idealWidth();
        // Rounding up keeps a fraction of a pixel from wrapping a line. With max_width 300, an
        // ideal width of 180.4 gives 181 and one of 420 gives 300; a max_width of 0 or less sets
        // no limit.
        doc_.setTextWidth(max_width > 0 && ideal > max_width ? max_width : std::ceil(ideal));
        width_ = static_cast<int>(std::ceil(doc_.size().width()));
        height_ = static_cast<int>(std::ceil(doc_.size().height()));
    }

    int width() const override { return width_; }
    int height() const override { return height_; }

    void draw(Argb* pixels, int stride, int width, int height, int x, int y) const override {
        if (!pixels || width <= 0 || height <= 0 || stride < width) return;
        // The image wraps the caller's pixels without copying them. stride counts pixels, hence
        // the 4 bytes each.
        QImage image(reinterpret_cast<uchar*>(pixels), width, height, stride * 4, QImage::Format_ARGB32);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.translate(x, y);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, Qt::black);
        // The clip is the whole image seen from the moved origin: with x = 10 it starts at -10,
        // which is image column 0.
        context.clip = QRectF(-x, -y, width, height);
        painter.setClipRect(context.clip);
        doc_.documentLayout()->draw(&painter, context);
    }

    std::string anchor_at(int x, int y) const override {
        return doc_.documentLayout()->anchorAt(QPointF(x + 0.5, y + 0.5)).toStdString();
    }

private:
    QTextDocument doc_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace

std::unique_ptr<MarkupLayout> layout_markup(const std::string& html, const std::string& style_sheet,
                                            int max_width) {
    return std::make_unique<QtMarkupLayout>(html, style_sheet, max_width);
}

}  // namespace platform::qt
