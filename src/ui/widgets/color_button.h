// A button that shows a colour and offers a palette of named colours in its pop-up, plus
// "More Colors..." for any other colour.
#pragma once

#include <QColor>
#include <QToolButton>

#include <functional>

class QMenu;

class ColorButton : public QToolButton {
    Q_OBJECT
public:
    struct NamedColor {
        const char* name;
        QRgb rgb;
    };
    // Asks for any colour, starting from `current`; an invalid colour means cancelled.
    using ColorChooser = std::function<QColor(const QColor& current, QWidget* parent)>;

    explicit ColorButton(QWidget* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& color);
    // The palette of the pop-up, row by row (eight a row).
    static const std::vector<NamedColor>& palette();
    // The standard colour dialog unless replaced (tests).
    void setColorChooser(ColorChooser chooser) { chooser_ = std::move(chooser); }
    QMenu* paletteMenu() const { return menu_; }

public slots:
    // Takes the palette's colour at `index`.
    void choosePaletteColor(int index);
    // "More Colors...": the colour dialog.
    void chooseMoreColors();

signals:
    void colorChanged(const QColor& color);

private:
    void paintSwatch();

    QColor color_;
    QMenu* menu_;
    ColorChooser chooser_;
};
