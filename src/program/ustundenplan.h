// stundenplan: a random weekly school timetable for one pupil.
//
// The one window, Tfstundenplan, is built from its stored description
// (resources/tfstundenplan.ui): a title label, the timetable grid with its
// two commands, the statistics grid with its two commands, and a close
// button. The timetable covers five days ("Mon" to "Fre") of eight periods;
// "Stundenplan erzeugen" fills each of the 40 lessons with a subject letter
// "A" to "J" drawn from the process-wide random source, "Stundenplan löschen"
// blanks them. The statistics panel shows the ten subjects with a count row;
// "Statistik löschen" resets the counters and blanks that row, "Statistik"
// does nothing. Timetable and statistics share no data.
//
// Module state lives beside the window for the whole run and starts zeroed:
// STPL, the timetable model, by day and then period; ANZAHL, the counters,
// by subject number. Both are indexed from 1.
#pragma once

#include "base/indexedarray.h"
#include "controls/bitbtn.h"
#include "controls/button.h"
#include "controls/label.h"
#include "controls/stringgrid.h"
#include "toolkit/form.h"

#include <cstdint>

class Tfstundenplan : public TForm
{
    Q_OBJECT
    // Fields that the stored description fills by the controls' names.
    Q_PROPERTY(TBitBtn *BitBtn1 MEMBER BitBtn1)
    Q_PROPERTY(TButton *bstundenplan MEMBER bstundenplan)
    Q_PROPERTY(TButton *bstatistik MEMBER bstatistik)
    Q_PROPERTY(TButton *bstundenplan_leeren MEMBER bstundenplan_leeren)
    Q_PROPERTY(TButton *bstatistik_leeren MEMBER bstatistik_leeren)
    Q_PROPERTY(TLabel *lthema MEMBER lthema)
    Q_PROPERTY(TStringGrid *tstatistik MEMBER tstatistik)
    Q_PROPERTY(TStringGrid *tstundenplan MEMBER tstundenplan)

public:
    TBitBtn *BitBtn1 = nullptr;
    TButton *bstundenplan = nullptr;
    TButton *bstatistik = nullptr;
    TButton *bstundenplan_leeren = nullptr;
    TButton *bstatistik_leeren = nullptr;
    TLabel *lthema = nullptr;
    TStringGrid *tstatistik = nullptr;
    TStringGrid *tstundenplan = nullptr;

    // Event handlers, which the stored description binds by name.
    Q_INVOKABLE void bstatistikClick(QObject *Sender);
    Q_INVOKABLE void bstatistik_leerenClick(QObject *Sender);
    Q_INVOKABLE void bstundenplanClick(QObject *Sender);
    Q_INVOKABLE void bstundenplan_leerenClick(QObject *Sender);
    Q_INVOKABLE void FormCreate(QObject *Sender);
};

constexpr int Days = 5;
constexpr int Periods = 8;
constexpr int Subjects = 10;

// The timetable model: STPL[day][period] holds the first character of the
// text of timetable cell (day, period) after each command.
extern IndexedArray<IndexedArray<char, 1, Periods>, 1, Days> STPL;
// The per-subject counters: ANZAHL[n] belongs to subject n.
extern IndexedArray<std::uint8_t, 1, Subjects> ANZAHL;

// The one-character text of subject n: "A" for subject 1 up to "J" for 10.
QString subjectLetter(int n);

extern Tfstundenplan *fstundenplan;
