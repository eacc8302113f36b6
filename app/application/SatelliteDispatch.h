#pragma once
// The automation object the script engine shows as "s": the advanced
// satellite search fills it with the satellite under test and its read-only
// properties. The application creates it at construction and releases it at
// exit. User-interface thread.

#include <QObject>

class SatelliteDispatch : public QObject {
    Q_OBJECT
public:
    explicit SatelliteDispatch(QObject* parent = nullptr) : QObject(parent) {}
};
