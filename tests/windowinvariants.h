// The state that the main window keeps whatever a user or an outside client
// does to it: open, its controls in place, the labels unchanged, the 40
// lessons in one condition with STPL following them, and the statistics
// panel as the program leaves it.
#pragma once

#include "application.h"
#include "ustundenplan.h"

#include <QStringList>

// Compares the live window with two sources: the geometries recorded at construction, and fixed
// expectations for the grid texts and the globals STPL and ANZAHL. Both the constructor and
// Check() dereference fstundenplan through Controls(), so the window must exist, with its layout
// settled, before an instance is made. Check() stops at the first mismatch and returns its
// message, so one result may hide later mismatches.
class WindowInvariants
{
public:
    // Records where the controls are now.
    WindowInvariants()
    {
        // For a child widget, geometry() is relative to the parent, so moving the whole window
        // does not count as a change.
        for (QWidget *w : Controls())
            m_geometries << w->geometry();
    }

    // Returns what is wrong with the window's state, or an empty string.
    QString Check() const
    {
        if (!fstundenplan->isVisible() || Application->Terminated())
            return QStringLiteral("the window is closed");
        const QList<QWidget *> controls = Controls();
        // Entries pair up by index, which works because Controls() lists the widgets in the same
        // order on each call.
        for (int i = 0; i < controls.size(); ++i)
            if (controls.at(i)->geometry() != m_geometries.at(i))
                return controls.at(i)->objectName() + QStringLiteral(" moved or changed size");

        TStringGrid *t = fstundenplan->tstundenplan;
        if (!t->Cells(0, 0).isEmpty())
            return QStringLiteral("the timetable's corner holds text");
        // Cells takes the column first, so days run along row 0; column 1 pairs with days.at(0),
        // "Mon".
        static const QStringList days{"Mon", "Die", "Mit", "Don", "Fre"};
        for (int d = 1; d <= Days; ++d)
            if (t->Cells(d, 0) != days.at(d - 1))
                return QStringLiteral("day label %1 changed").arg(d);
        for (int p = 1; p <= Periods; ++p)
            if (t->Cells(0, p) != QStringLiteral("%1. Stunde").arg(p))
                return QStringLiteral("period label %1 changed").arg(p);

        // Stays null until the first lesson sets the kind that the others must share.
        QChar condition;
        for (int d = 1; d <= Days; ++d) {
            for (int p = 1; p <= Periods; ++p) {
                const QString lesson = t->Cells(d, p);
                QChar kind;
                // The value STPL must hold for this cell: 0 for an empty text, a space for " ",
                // 'C' for "C".
                char model = 0;
                if (lesson.isEmpty()) {
                    kind = QLatin1Char('n');
                } else if (lesson == QLatin1String(" ")) {
                    kind = QLatin1Char('b');
                    model = ' ';
                } else if (lesson.size() == 1 && lesson.at(0) >= QLatin1Char('A') &&
                           lesson.at(0) <= QLatin1Char('J')) {
                    kind = QLatin1Char('f');
                    model = lesson.at(0).toLatin1();
                } else {
                    return QStringLiteral("lesson %1/%2 reads '%3'").arg(d).arg(p).arg(lesson);
                }
                // With "C" in 1/1 the condition becomes 'f'; a " " in 1/2 then gives 'b' and is
                // reported as mixed.
                if (condition.isNull())
                    condition = kind;
                else if (kind != condition)
                    return QStringLiteral("the lessons are in mixed conditions");
                if (STPL[d][p] != model)
                    return QStringLiteral("STPL[%1][%2] does not match its cell").arg(d).arg(p);
            }
        }

        TStringGrid *s = fstundenplan->tstatistik;
        if (s->Cells(0, 0) != QStringLiteral("Fächer") ||
            s->Cells(0, 1) != QStringLiteral("Anzahl"))
            return QStringLiteral("a statistics caption changed");
        for (int n = 1; n <= Subjects; ++n) {
            // 64 + n gives the letter code: 1 yields 'A', 10 yields 'J'.
            if (s->Cells(n, 0) != QString(QChar(64 + n)))
                return QStringLiteral("subject letter %1 changed").arg(n);
            // Even a displayed "0" fails here, so Check() passes only while no counts are shown.
            if (!s->Cells(n, 1).isEmpty())
                return QStringLiteral("count cell %1 holds text").arg(n);
            if (ANZAHL[n] != 0)
                return QStringLiteral("ANZAHL[%1] is not 0").arg(n);
        }
        return {};
    }

private:
    static QList<QWidget *> Controls()
    {
        return {fstundenplan->BitBtn1,           fstundenplan->bstundenplan,
                fstundenplan->bstatistik,        fstundenplan->bstundenplan_leeren,
                fstundenplan->bstatistik_leeren, fstundenplan->lthema,
                fstundenplan->tstatistik,        fstundenplan->tstundenplan};
    }

    QList<QRect> m_geometries;
};
