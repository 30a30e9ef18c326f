/*
 * Serves requests from the test's own event loop, so nothing is answered while that loop stands
 * still. Each accepted socket collects its bytes in a buffer of its own until the header is
 * complete, then gets one reply and is closed. Tests fill pages beforehand, build addresses with
 * url(), and read hits afterwards.
 */
#pragma once
// A small HTTP server on 127.0.0.1 for the help window's start page: each
// path answers its fixed body, any other a 404.

#include <gtest/gtest.h>

#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>

namespace orvelt::test {

class HttpPages : public QObject {
 public:
  HttpPages() {
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket *s = m_server.nextPendingConnection()) {
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QTcpSocket::readyRead, s, [this, s] {
          QByteArray &buffer = m_buffers[s];
          buffer += s->readAll();
          // A request may arrive in several pieces; the blank line marks the end of its header.
          if (!buffer.contains("\r\n\r\n")) return;
          // "GET /a?b=1 HTTP/1.1" gives "/a?b=1": a query stays part of the key in pages and hits.
          const QByteArray path = buffer.left(buffer.indexOf("\r\n")).split(' ').value(1);
          m_buffers.remove(s);
          ++hits[path];
          const bool known = pages.contains(path);
          const QByteArray body = pages.value(path, "not found");
          s->write("HTTP/1.1 " + QByteArray(known ? "200 OK" : "404 Not Found") +
                   "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                   QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
          s->disconnectFromHost();
        });
      }
    });
    // Port 0 lets the system pick a free one.
    if (!m_server.listen(QHostAddress::LocalHost, 0))
      ADD_FAILURE() << "cannot listen on 127.0.0.1: " << m_server.errorString().toStdString();
  }
  QString url(const QByteArray &path) const {
    return QStringLiteral("http://127.0.0.1:%1%2")
        .arg(m_server.serverPort())
        .arg(QString::fromLatin1(path));
  }
  QHash<QByteArray, QByteArray> pages;
  QHash<QByteArray, int> hits;

 private:
  QTcpServer m_server;
  QHash<QTcpSocket *, QByteArray> m_buffers;
};

}  // namespace orvelt::test
