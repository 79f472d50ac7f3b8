#include "program/ustundenplan.h"

#include "base/randomsource.h"

IndexedArray<IndexedArray<char, 1, Periods>, 1, Days> STPL;
IndexedArray<std::uint8_t, 1, Subjects> ANZAHL;
Tfstundenplan *fstundenplan = nullptr;

QString subjectLetter(int n)
{
    return QString(QChar(64 + n));
}

namespace {

// Writes a lesson into the timetable and keeps STPL to what the cell holds.
void writeLesson(TStringGrid *timetable, int S, int Z, const QString &text)
{
    timetable->SetCells(S, Z, text);
    STPL[S][Z] = timetable->Cells(S, Z).at(0).toLatin1();
}

} // namespace

void Tfstundenplan::FormCreate(QObject *Sender)
{
    Q_UNUSED(Sender);
    // Timetable: the periods down column 0, the days along row 0.
    Randomize();
    for (int Z = 1; Z <= Periods; ++Z)
        tstundenplan->SetCells(0, Z, QString::number(Z) + QStringLiteral(". Stunde"));
    tstundenplan->SetCells(1, 0, QStringLiteral("Mon"));
    tstundenplan->SetCells(2, 0, QStringLiteral("Die"));
    tstundenplan->SetCells(3, 0, QStringLiteral("Mit"));
    tstundenplan->SetCells(4, 0, QStringLiteral("Don"));
    tstundenplan->SetCells(5, 0, QStringLiteral("Fre"));

    // Statistics: the subject letters along row 0, then the row captions.
    for (int column = 1; column <= Subjects; ++column)
        tstatistik->SetCells(column, 0, subjectLetter(column));
    tstatistik->SetCells(0, 0, QStringLiteral("Fächer"));
    tstatistik->SetCells(0, 1, QStringLiteral("Anzahl"));
}

void Tfstundenplan::bstundenplanClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    const TStringGrid::UpdateScope update(*tstundenplan);
    for (int S = 1; S <= Days; ++S) {
        for (int Z = 1; Z <= Periods; ++Z)
            writeLesson(tstundenplan, S, Z, subjectLetter(Random(10) + 1));
    }
}

void Tfstundenplan::bstundenplan_leerenClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    // A space, not the empty text: the cells stay written, and STPL follows.
    const TStringGrid::UpdateScope update(*tstundenplan);
    for (int S = 1; S <= Days; ++S) {
        for (int Z = 1; Z <= Periods; ++Z)
            writeLesson(tstundenplan, S, Z, QStringLiteral(" "));
    }
}

void Tfstundenplan::bstatistikClick(QObject *Sender)
{
    Q_UNUSED(Sender);
}

void Tfstundenplan::bstatistik_leerenClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    for (int i = 1; i <= Subjects; ++i)
        ANZAHL[i] = 0;
    const TStringGrid::UpdateScope update(*tstatistik);
    for (int i = 1; i <= Subjects; ++i)
        tstatistik->SetCells(i, 1, QString());
}
