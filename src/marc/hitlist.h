#pragma once
// The hit list: summary rows of a set of records, read from the summary
// columns for every record list, found again by record number.

#include <QHash>
#include <QString>
#include <QVector>

#include <vector>

struct typMarcListRow {
  QString strMarcNo;
  QString strDocType;
  QString strUseFlag;  // empty for the acquisition pool
  QString strMarcType;
  QString strLangCode;
  QString strCountryCode;
  QString strCallNo;
  QString strTitle;
  QString strAuthor;
  QString strPublisher;
  QString strPubYear;
  QString strIsbn;
};

// Rows 0 .. count - 1 of the last load, then one empty row.
extern QVector<typMarcListRow> g_arrHitList;

// Loads the summary rows of the records that listText (a quoted,
// comma-separated list of record numbers or a sub-select) names; kind 1
// reads the acquisition pool, any other the bibliographic records. A failed
// query is reported and keeps the previous list. The list it replaces, when
// nothing else shares it, is freed when the event loop next runs, after the
// new one is shown.
void subLoadHitList(const QString &listText, int kind);

// Returned by intFindInHitList for a number that is not in the list.
inline constexpr int HitListNotFound = -1;

// The index of the first row with this record number, or HitListNotFound.
// Row 0 is a real row, so callers test for HitListNotFound, never for 0.
int intFindInHitList(const QString &marcNo);

// Record number -> first row of a list of summary rows, so that finding the
// rows of a long list stays linear: an open-addressed table at least twice
// the list's size, made in one pass without an allocation per row. It holds
// row numbers only: find() is given the rows it was made from.
class HitRowIndex {
 public:
  // Indexes rows 0 .. count - 1; an empty number is never found.
  void build(const typMarcListRow *rows, qsizetype count);
  // The first row with this number, or -1.
  int find(const typMarcListRow *rows, const QString &marcNo) const;
  void clear() { m_slots.clear(); }

 private:
  struct Slot {
    int row;      // -1 for a free slot
    quint32 tag;  // bits of the number's hash beyond the slot's own
  };
  static size_t hashOf(const QString &marcNo) {
    return qHash(QStringView(marcNo), QHashSeed::globalSeed());
  }
  static quint32 tagOf(size_t hash) { return quint32(hash >> (sizeof(size_t) > 4 ? 32 : 16)); }
  std::vector<Slot> m_slots;
};
