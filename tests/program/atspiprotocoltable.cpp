// The AT-SPI protocol as at-spi2-core describes it (2.56), written down for
// the test on its own rather than shared with the guard's table
// (src/platform/atspiprotocol.cpp), on purpose: a member missing from the
// guard's table, or given the wrong signature there, lets requests through
// that Qt mishandles, and the test finds them only because it sends what its
// own reading of the protocol has. A shared table would hide exactly those
// mistakes. The cost, two tables to keep up with new protocol members, is
// small next to that.
#include "atspiprotocoltable.h"

// The members and properties of each interface, Qt 6.8's additions to its
// bridge among them (Selection, TableCell, Text.GetStringAtOffset and
// ScrollSubstringTo, Accessible.HelpText and AccessibleId). Every member and
// property of every interface an object lists in GetInterfaces is swept,
// whether Qt describes it or not.
const QList<ProtocolInterface> &protocol()
{
    static const QList<ProtocolInterface> interfaces{
        {"org.a11y.atspi.Accessible",
         {{"GetChildAtIndex", "i"},
          {"GetChildren", ""},
          {"GetIndexInParent", ""},
          {"GetRelationSet", ""},
          {"GetRole", ""},
          {"GetRoleName", ""},
          {"GetLocalizedRoleName", ""},
          {"GetState", ""},
          {"GetAttributes", ""},
          {"GetApplication", ""},
          {"GetInterfaces", ""}},
         {{"Name", "s"},
          {"Description", "s"},
          {"Parent", "(so)"},
          {"ChildCount", "i"},
          {"Locale", "s"},
          {"AccessibleId", "s"},
          {"HelpText", "s"}}},
        {"org.a11y.atspi.Application",
         {{"GetLocale", "u"}},
         {{"ToolkitName", "s"}, {"Version", "s"}, {"AtspiVersion", "s"}, {"Id", "i", true}}},
        {"org.a11y.atspi.Component",
         {{"Contains", "iiu"},
          {"GetAccessibleAtPoint", "iiu"},
          {"GetExtents", "u"},
          {"GetPosition", "u"},
          {"GetSize", ""},
          {"GetLayer", ""},
          {"GetMDIZOrder", ""},
          {"GrabFocus", ""},
          {"GetAlpha", ""},
          {"SetExtents", "iiiiu"},
          {"SetPosition", "iiu"},
          {"SetSize", "ii"},
          {"ScrollTo", "u"},
          {"ScrollToPoint", "uii"}},
         {}},
        {"org.a11y.atspi.Action",
         {{"GetDescription", "i"},
          {"GetName", "i"},
          {"GetLocalizedName", "i"},
          {"GetKeyBinding", "i"},
          {"GetActions", ""},
          {"DoAction", "i"}},
         {{"NActions", "i"}}},
        {"org.a11y.atspi.Text",
         {{"GetStringAtOffset", "iu"},
          {"GetText", "ii"},
          {"SetCaretOffset", "i"},
          {"GetTextBeforeOffset", "iu"},
          {"GetTextAtOffset", "iu"},
          {"GetTextAfterOffset", "iu"},
          {"GetCharacterAtOffset", "i"},
          {"GetAttributeValue", "is"},
          {"GetAttributes", "i"},
          {"GetDefaultAttributes", ""},
          {"GetCharacterExtents", "iu"},
          {"GetOffsetAtPoint", "iiu"},
          {"GetNSelections", ""},
          {"GetSelection", "i"},
          {"AddSelection", "ii"},
          {"RemoveSelection", "i"},
          {"SetSelection", "iii"},
          {"GetRangeExtents", "iiu"},
          {"GetBoundedRanges", "iiiiuuu"},
          {"GetAttributeRun", "ib"},
          {"GetDefaultAttributeSet", ""},
          {"ScrollSubstringTo", "iiu"},
          {"ScrollSubstringToPoint", "iiuii"}},
         {{"CharacterCount", "i"}, {"CaretOffset", "i"}}},
        {"org.a11y.atspi.EditableText",
         {{"SetTextContents", "s"},
          {"InsertText", "isi"},
          {"CopyText", "ii"},
          {"CutText", "ii"},
          {"DeleteText", "ii"},
          {"PasteText", "i"}},
         {}},
        {"org.a11y.atspi.Value",
         {},
         {{"MinimumValue", "d"},
          {"MaximumValue", "d"},
          {"MinimumIncrement", "d"},
          {"CurrentValue", "d", true},
          {"Text", "s"}}},
        {"org.a11y.atspi.Table",
         {{"GetAccessibleAt", "ii"},      {"GetIndexAt", "ii"},
          {"GetRowAtIndex", "i"},         {"GetColumnAtIndex", "i"},
          {"GetRowDescription", "i"},     {"GetColumnDescription", "i"},
          {"GetRowExtentAt", "ii"},       {"GetColumnExtentAt", "ii"},
          {"GetRowHeader", "i"},          {"GetColumnHeader", "i"},
          {"GetSelectedRows", ""},        {"GetSelectedColumns", ""},
          {"IsRowSelected", "i"},         {"IsColumnSelected", "i"},
          {"IsSelected", "ii"},           {"AddRowSelection", "i"},
          {"AddColumnSelection", "i"},    {"RemoveRowSelection", "i"},
          {"RemoveColumnSelection", "i"}, {"GetRowColumnExtentsAtIndex", "i"}},
         {{"NRows", "i"},
          {"NColumns", "i"},
          {"Caption", "(so)"},
          {"Summary", "(so)"},
          {"NSelectedRows", "i"},
          {"NSelectedColumns", "i"}}},
        {"org.a11y.atspi.TableCell",
         {{"GetRowColumnSpan", ""}, {"GetColumnHeaderCells", ""}, {"GetRowHeaderCells", ""}},
         {{"ColumnSpan", "i"}, {"Position", "(ii)"}, {"RowSpan", "i"}, {"Table", "(so)"}}},
        {"org.a11y.atspi.Selection",
         {{"GetSelectedChild", "i"},
          {"SelectChild", "i"},
          {"DeselectSelectedChild", "i"},
          {"IsChildSelected", "i"},
          {"SelectAll", ""},
          {"ClearSelection", ""},
          {"DeselectChild", "i"}},
         {{"NSelectedChildren", "i"}}},
        {"org.a11y.atspi.Image",
         {{"GetImageExtents", "u"}, {"GetImagePosition", "u"}, {"GetImageSize", ""}},
         {{"ImageDescription", "s"}, {"ImageLocale", "s"}}},
    };
    return interfaces;
}

// Members that Qt's bridge answers although the protocol has them only as
// properties, and an interface that nobody has: sent to any object, as are
// the protocol's members of interfaces that the object does not offer.
const QList<std::pair<QString, Member>> &foreignMembers()
{
    static const QList<std::pair<QString, Member>> members = [] {
        QList<std::pair<QString, Member>> list{
            {"org.a11y.atspi.Text", {"GetCharacterCount", ""}},
            {"org.a11y.atspi.Value", {"SetCurrentValue", "d"}},
            {"org.a11y.atspi.Value", {"GetCurrentValue", ""}},
            {"org.a11y.atspi.Table", {"GetNRows", ""}},
            {"org.a11y.atspi.TableCell", {"GetPosition", ""}},
            {"org.a11y.atspi.Selection", {"GetNSelectedChildren", ""}},
            {"org.a11y.atspi.Application", {"SetId", "ssv"}},
            {"org.a11y.atspi.Application", {"GetId", ""}},
            {"org.a11y.atspi.Accessible", {"GetName", ""}},
            {"org.a11y.atspi.Accessible", {"GetChildCount", ""}},
            {"org.a11y.atspi.Accessible", {"GetParent", ""}},
            {"org.a11y.atspi.Accessible", {"GetHelpText", ""}},
            {"org.a11y.atspi.Accessible", {"GetAccessibleId", ""}},
            {"org.a11y.atspi.Bogus", {"Frobnicate", "s"}},
        };
        for (const ProtocolInterface &interface : protocol())
            for (const Member &method : interface.methods)
                list.append({interface.name, method});
        return list;
    }();
    return members;
}

// Splits a D-Bus signature into its complete types.
QStringList completeTypes(const QString &signature)
{
    QStringList types;
    int i = 0;
    while (i < signature.size()) {
        const int start = i;
        int depth = 0;
        do {
            const QChar c = signature.at(i++);
            if (c == u'(' || c == u'{')
                ++depth;
            else if (c == u')' || c == u'}')
                --depth;
            else if (c == u'a')
                continue;
            if (depth == 0)
                break;
        } while (i < signature.size());
        types << signature.mid(start, i - start);
    }
    return types;
}
