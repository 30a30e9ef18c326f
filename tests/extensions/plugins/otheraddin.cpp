// A Qt plugin of another interface: no add-in library, though its metadata
// reads like one.

#include <QObject>

class OtherPlugin : public QObject {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.example.OtherInterface/1.0" FILE "tools.json")
};

#include "otheraddin.moc"
