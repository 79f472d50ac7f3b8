// A label that sizes itself to its text: with AutoSize on (the default),
// its width is the text's width in the label's font and its height the
// font's text height, whenever the text or the font changes. Its top-left
// corner stays where it is.
#pragma once

#include <QLabel>

class TLabel : public QLabel
{
    Q_OBJECT
    // Hides QLabel's property of the same name, so that a text stored in a
    // window's description sizes the label too.
    Q_PROPERTY(QString text READ text WRITE SetText)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    // The font's character height in pixels, negative as a Windows font
    // height is given; the label's font takes its magnitude as pixel size.
    Q_PROPERTY(int FontHeight READ FontHeight WRITE SetFontHeight)

public:
    explicit TLabel(QWidget *parent = nullptr);

    void SetText(const QString &text);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool on);
    int FontHeight() const { return -font().pixelSize(); }
    void SetFontHeight(int height);

protected:
    void changeEvent(QEvent *event) override;

private:
    void AdjustBounds();

    bool m_autoSize = true;
};
