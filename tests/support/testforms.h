// Small window classes whose stored descriptions live in tests/forms, for
// testing how windows are built and how their handlers' errors are reported.
#pragma once

#include "controls/button.h"
#include "controls/stringgrid.h"
#include "toolkit/form.h"

#include <QLabel>

#include <optional>
#include <stdexcept>

// A window with one command and one grid. Its handlers can be told to fail.
class TTestForm : public TForm
{
    Q_OBJECT
    Q_PROPERTY(TButton *bgo MEMBER bgo)
    Q_PROPERTY(TStringGrid *tgrid MEMBER tgrid)

public:
    TButton *bgo = nullptr;
    TStringGrid *tgrid = nullptr;

    // When set, the next handler to run throws this message halfway.
    static inline std::optional<QString> failWith;
    static inline int clicks = 0;
    static inline int creations = 0;
    static inline QObject *lastSender = nullptr;
    // What the creation handler found: were the controls there, was the
    // window already on screen?
    static inline bool controlsAtCreate = false;
    static inline bool visibleAtCreate = false;

    Q_INVOKABLE void FormCreate(QObject *Sender)
    {
        ++creations;
        lastSender = Sender;
        controlsAtCreate = bgo && tgrid;
        visibleAtCreate = isVisible();
        tgrid->SetCells(0, 0, QStringLiteral("before"));
        failIfAsked();
        tgrid->SetCells(1, 0, QStringLiteral("after"));
    }
    Q_INVOKABLE void bgoClick(QObject *Sender)
    {
        ++clicks;
        lastSender = Sender;
        tgrid->SetCells(1, 1, QString::number(clicks));
        failIfAsked();
        tgrid->SetCells(2, 1, QString::number(clicks));
    }

private:
    static void failIfAsked()
    {
        if (!failWith)
            return;
        const QString message = *failWith;
        failWith.reset();
        throw std::runtime_error(message.toStdString());
    }
};

// Its description's file name differs from the class name in case.
class TMixedCase : public TForm
{
    Q_OBJECT
};

// Its description binds a click to a handler that the class lacks.
class TBadHandler : public TForm
{
    Q_OBJECT
};

// Its description puts a label into a field that holds a button.
class TBadField : public TForm
{
    Q_OBJECT
    Q_PROPERTY(TButton *bgo MEMBER bgo)
public:
    TButton *bgo = nullptr;
};

// No description is stored for this class.
class TNoDescription : public TForm
{
    Q_OBJECT
};
