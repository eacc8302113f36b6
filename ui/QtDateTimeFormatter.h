#pragma once
// Dates and times as the user's locale writes them (QLocale), and the
// computer's local time zone through Qt (which reads TZ and the system zone).
// Installed for the whole process at start-up; the engine calls it from any
// thread, so it holds only a copy of the locale taken when it was made.

#include "model/astro/DateTimeFormat.h"

#include <QLocale>

class QtDateTimeFormatter final : public DateTimeFormatter {
public:
    explicit QtDateTimeFormatter(const QLocale& locale = QLocale::system());

    bool FormatShortDate(const SystemTime& time, std::string& text) const override;
    bool FormatTime24(const SystemTime& time, std::string& text) const override;
    bool FormatDatePicture(const SystemTime& time, std::string_view picture, std::string& text) const override;
    bool FormatTimePicture(const SystemTime& time, std::string_view picture, std::string& text) const override;
    bool UtcToLocal(const SystemTime& utc, SystemTime& local) const override;

private:
    const QLocale locale_;
    QString shortDateFormat_; // Qt's short format with the year in four digits
};

// The formatter of the process (made on first use) installed for the engine.
void InstallQtDateTimeFormatter();
