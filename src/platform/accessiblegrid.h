// What a screen reader sees of a TStringGrid: a table whose children are all
// of the grid's cells, the fixed row and column and the corner included, each
// named by its text (a cell of blanks has none) and marked as column header
// (row 0), row header (column 0, the corner too when it has a text: it names
// the header row) or cell.
//
// Qt's own table interface leaves the corner out (an unnamed panel, so a
// screen reader cannot read "Fächer"), and it creates a new header interface
// for any child index a client asks for, past the end and below zero too,
// whose text then reads a header section that does not exist. This one
// answers only for cells that exist.
//
// Table coordinates (cellAt, rowCount, columnCount, the descriptions) count
// the data cells only, as Qt's do (see GridCell). Child indexes count all
// grid cells row by row, which is the order in which Qt's item views number
// their children in the accessibility events they send.
#pragma once

// Makes every TStringGrid, present and future, appear so to accessibility
// clients. Call once for each application object.
void installGridAccessibility();
