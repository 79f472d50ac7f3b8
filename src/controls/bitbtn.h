// A button with a stock image and caption for its kind. A close button closes
// its window instead of raising its click event. The image and the caption
// are centred together, with ImageSpacing pixels between them.
//
// In the component library a close button of a window shown modally would
// instead end the modal run with its ModalResult; no window of this toolkit
// is shown modally, so the modal result is a stored setting that nothing
// reads.
#pragma once

#include "controls/button.h"

class TBitBtn : public TButton
{
    Q_OBJECT
    Q_PROPERTY(TBitBtnKind Kind READ Kind WRITE SetKind)
    Q_PROPERTY(bool DefaultCaption READ DefaultCaption WRITE SetDefaultCaption)
    Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)

public:
    // The kinds that stored descriptions use.
    enum TBitBtnKind { bkCustom, bkClose };
    Q_ENUM(TBitBtnKind)

    static constexpr int ImageSpacing = 4;

    explicit TBitBtn(QWidget *parent = nullptr);

    TBitBtnKind Kind() const { return m_kind; }
    void SetKind(TBitBtnKind kind);
    bool DefaultCaption() const { return m_defaultCaption; }
    void SetDefaultCaption(bool on);
    int ModalResult() const { return m_modalResult; }
    void SetModalResult(int result) { m_modalResult = result; }

protected:
    void Click() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void ApplyDefaultCaption();

    TBitBtnKind m_kind = bkCustom;
    bool m_defaultCaption = false;
    int m_modalResult = 0;
};
