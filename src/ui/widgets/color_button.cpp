/*
 * Shows the current colour as a swatch on a tool button and lets the user change it from a pop-up
 * grid or a colour dialog. Grid cells go through choosePaletteColor() and the menu's last entry
 * through chooseMoreColors(); both end in setColor(), which alone stores a new colour, repaints
 * the swatch and emits colorChanged(). The palette's order ties the grid to the code: a cell's
 * position and its index come from the same list.
 */
#include "ui/widgets/color_button.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QWidgetAction>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPerRow = 8;

QIcon swatch(const QColor& color, const QSize& size)
{
    QPixmap pixmap(size);
    pixmap.fill(color);
    QPainter painter(&pixmap);
    painter.setPen(QColor(96, 96, 96));
    // A one-pixel outline reaches one pixel beyond the given width and height, so a 14 by 14
    // swatch needs 13 by 13 to keep its right and bottom edges inside the pixmap.
    painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
    return QIcon(pixmap);
}

} // namespace

const std::vector<ColorButton::NamedColor>& ColorButton::palette()
{
    // Built once and kept until the program ends, so the returned reference stays valid. Values
    // are 0xRRGGBB without alpha; QColor makes them opaque. Inserting or moving an entry changes
    // the indexes that choosePaletteColor() takes.
    static const std::vector<NamedColor> colors = {
        { "Black", 0x000000 },
        { "Brown", 0x993300 },
        { "Olive Green", 0x333300 },
        { "Dark Green", 0x003300 },
        { "Dark Teal", 0x003366 },
        { "Dark Blue", 0x000080 },
        { "Indigo", 0x333399 },
        { "Gray-80%", 0x333333 },
        { "Dark Red", 0x800000 },
        { "Orange", 0xFF6600 },
        { "Dark Yellow", 0x808000 },
        { "Green", 0x008000 },
        { "Teal", 0x008080 },
        { "Blue", 0x0000FF },
        { "Blue-Gray", 0x666699 },
        { "Gray-50%", 0x808080 },
        { "Red", 0xFF0000 },
        { "Light Orange", 0xFF9900 },
        { "Lime", 0x99CC00 },
        { "Sea Green", 0x339966 },
        { "Aqua", 0x33CCCC },
        { "Light Blue", 0x3366FF },
        { "Violet", 0x800080 },
        { "Gray-40%", 0x969696 },
        { "Pink", 0xFF00FF },
        { "Gold", 0xFFCC00 },
        { "Yellow", 0xFFFF00 },
        { "Bright Green", 0x00FF00 },
        { "Turquoise", 0x00FFFF },
        { "Sky Blue", 0x00CCFF },
        { "Plum", 0x993366 },
        { "Gray-25%", 0xC0C0C0 },
        { "Rose", 0xFF99CC },
        { "Tan", 0xFFCC99 },
        { "Light Yellow", 0xFFFF99 },
        { "Light Green", 0xCCFFCC },
        { "Light Turquoise", 0xCCFFFF },
        { "Pale Blue", 0x99CCFF },
        { "Lavender", 0xCC99FF },
        { "White", 0xFFFFFF },
        { "Mint", 0xE8F8E8 },
        { "Light Gray", 0xF0F0F0 },
        { "Ivory", 0xF0F0C0 },
        { "Ice", 0xE8F0F8 },
        { "Cream", 0xFFF8E0 },
        { "Blush", 0xF8E8E8 },
        { "Mist", 0xE0E0F0 },
        { "Smoke", 0xF8F8F8 },
    };
    return colors;
}

ColorButton::ColorButton(QWidget* parent)
    : QToolButton(parent)
    , color_(Qt::white)
    , menu_(new QMenu(this))
    , chooser_([](const QColor& current, QWidget* owner) { return QColorDialog::getColor(current, owner); })
{
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(48, 14));

    auto* grid = new QWidget(menu_);
    auto* layout = new QGridLayout(grid);
    layout->setSpacing(2);
    layout->setContentsMargins(4, 4, 4, 4);
    const auto& colors = palette();
    for (int i = 0; i < static_cast<int>(colors.size()); ++i) {
        auto* cell = new QToolButton(grid);
        cell->setAutoRaise(true);
        cell->setIcon(swatch(QColor(colors[i].rgb), QSize(14, 14)));
        cell->setIconSize(QSize(14, 14));
        cell->setToolTip(QString::fromLatin1(colors[i].name));
        cell->setAccessibleName(QString::fromLatin1(colors[i].name));
        // Index 10, Dark Yellow, lands in row 10 / 8 = 1 and column 10 % 8 = 2, both counted from
        // 0.
        layout->addWidget(cell, i / kPerRow, i % kPerRow);
        // A click on a button inside a widget action does not close the menu, so it is closed
        // here, before colorChanged() reaches any receiver.
        connect(cell, &QToolButton::clicked, this, [this, i] {
            menu_->close();
            choosePaletteColor(i);
        });
    }
    auto* gridAction = new QWidgetAction(menu_);
    gridAction->setDefaultWidget(grid);
    menu_->addAction(gridAction);
    menu_->addSeparator();
    menu_->addAction(u"&More Colors..."_s, this, &ColorButton::chooseMoreColors);
    setMenu(menu_);
    // Painted directly, since color_ already starts as white and setColor() with white would
    // return without drawing.
    paintSwatch();
}

void ColorButton::setColor(const QColor& color)
{
    if (!color.isValid() || color == color_)
        return;
    // Stored before the signal goes out, so a receiver that calls color() sees the new value, and
    // one that sets the same colour again returns at the check above instead of looping.
    color_ = color;
    paintSwatch();
    emit colorChanged(color_);
}

void ColorButton::choosePaletteColor(int index)
{
    const auto& colors = palette();
    if (index >= 0 && index < static_cast<int>(colors.size()))
        setColor(QColor(colors[index].rgb));
}

void ColorButton::chooseMoreColors()
{
    const QColor chosen = chooser_(color_, this);
    if (chosen.isValid())
        setColor(chosen);
}

void ColorButton::paintSwatch()
{
    setIcon(swatch(color_, iconSize()));
    setToolTip(color_.name(QColor::HexRgb).toUpper());
}
