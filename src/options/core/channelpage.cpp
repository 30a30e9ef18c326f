/*
 * Builds the channel page's address and cuts the downloaded text into channels in one forward
 * pass, each round starting where the last piece ended.
 */
#include "options/core/channelpage.h"

#include "common/sitesettings.h"

using namespace Qt::Literals::StringLiterals;

namespace orvelt::options {

QString strChannelPageAddress() {
  return strSiteSetting(u"ChannelSite"_s) + u"orvelt_channel.htm"_s;
}

QVector<typChannel> cutChannelPage(const QString &page) {
  static const QString open = u"<!--"_s, close = u"--!>"_s;
  auto oneLine = [](QString t) {
    // Each character is replaced on its own, so a CR LF pair gives two blanks.
    t.replace(u'\r', u' ').replace(u'\n', u' ');
    return t;
  };
  QVector<typChannel> entries;
  qsizetype at = 0;  // the remaining text starts here
  const qsizetype end = page.size();
  while (at < end) {
    const qsizetype o = page.indexOf(open, at);
    if (o < 0) {
      at = end;
    } else {
      at = o + open.size();
    }
    QString text;
    const qsizetype c = at < end ? page.indexOf(close, at) : -1;
    if (c < 0) {
      text = page.mid(at);
      at = end;
    } else {
      text = page.mid(at, c - at);
      at = c + close.size();
    }
    // Trimming comes before the cut, so blanks beside the comma stay in the name or address.
    text = text.trimmed();
    typChannel ch;
    const qsizetype comma = text.indexOf(u',');
    ch.strName = oneLine(comma < 0 ? text : text.left(comma));
    ch.strUrl = comma < 0 ? QString() : oneLine(text.mid(comma + 1));
    entries << ch;
  }
  // For "<!--A,u--!>tail" the second round finds no opening marker and adds an empty entry, which
  // goes here and leaves A.
  if (!entries.isEmpty()) entries.removeLast();
  return entries;
}

}  // namespace orvelt::options
