#pragma once
// The clocks' own pages: colours, the date and time pictures chosen by
// example, the label and its position (digital), the hands (analog), and the
// base's time offset, font and name rows.
//
// The examples are the locales' pictures (the user's and the system's, short
// and long) in the documents' letters, applied to a sample time, kept in
// process-wide maps that only grow (user-interface thread only).

#include "views/framework/properties/ViewPropertyPage.h"

#include <map>
#include <string>
#include <vector>

class QComboBox;

// Pictures and their examples, both ways.
struct ClockPictureExamples {
    std::map<std::string, std::string> pictureToExample;
    std::map<std::string, std::string> exampleToPicture;

    // A picture whose example is not empty is kept when neither it nor its
    // example is known yet.
    void Add(const std::string& picture, bool date);
    // The combo: an empty entry, then every example inserted at the top.
    void FillCombo(QComboBox* combo) const;
    // Selects the picture's example (the empty entry for an empty picture);
    // an unknown picture selects the first entry and becomes its picture.
    void Select(QComboBox* combo, std::string& picture) const;
    // The picture of the selected example: empty for the empty entry, the
    // map's first picture for an example it does not know.
    std::string Picture(const QComboBox* combo) const;
};

// The locales' pictures in the documents' letters, user's before system's,
// short before long, then the default.
std::vector<std::string> LocaleDatePictures();
std::vector<std::string> LocaleTimePictures();

// The process-wide maps, filled on first use.
ClockPictureExamples& DigitalDateExamples();
ClockPictureExamples& DigitalTimeExamples();
ClockPictureExamples& AnalogDateExamples();

class ViewClockPP final : public ViewPropertyPage {
    Q_OBJECT
public:
    static constexpr int kForegroundId = 1108, kBackgroundId = 1107, kTimeFormatId = 1013, kDateFormatId = 1012,
                         kDateBeforeTimeId = 1248, kLabelId = 1249, kPositionId = 1014;
    explicit ViewClockPP(ViewBase* view);
};

class ViewClockAnalogPP final : public ViewPropertyPage {
    Q_OBJECT
public:
    static constexpr int kForegroundId = 1108, kBackgroundId = 1107, kSecondHandId = 1250, kAmPmId = 1251,
                         kDateFormatId = 1012, kLabelId = 1249;
    explicit ViewClockAnalogPP(ViewBase* view);
};
