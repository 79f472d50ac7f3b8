// A label that sizes itself to its text: its width is the text's width in
// the label's font and its height the font's text height, whenever the text
// or the font changes. Its top-left corner stays where it is.
#pragma once

#include <QLabel>

class TLabel : public QLabel
{
    Q_OBJECT
    // Stands in for QLabel's property of the same name, so that a text from
    // a window's description sizes the label too.
    Q_PROPERTY(QString text READ text WRITE setText)
    // The font's character height in pixels, negative as a Windows font
    // height is given; the label's font takes its magnitude as pixel size.
    Q_PROPERTY(int FontHeight READ FontHeight WRITE SetFontHeight)

public:
    explicit TLabel(QWidget *parent = nullptr);

    // Hides QLabel::setText, which leaves the size alone.
    void setText(const QString &text);
    int FontHeight() const { return -font().pixelSize(); }
    void SetFontHeight(int height);

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void AdjustBounds();

    // While a window's description is read, text and font arrive one after
    // the other; the label measures first when it is polished for showing.
    bool m_polished = false;
};
