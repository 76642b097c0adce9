// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/toolpage.h"
#include "tools/car/carccd.h"
#include "tools/car/carimage.h"
#include "tools/car/carsavepath.h"
#include "tools/car/carsettings.h"
#include "tools/car/framedecoder.h"

#include <QWidget>

#include <vector>

class CaptureReplay;
class CarScopePage;
class PortLists;
class QLabel;
class QSlider;
class SerialPortGroup;
class SettingsStore;

namespace Ui {
class CarTab;
}

// The smart-car assistant: camera image, linear CCD and oscilloscope from framed serial data.
//
// The payload length of each frame kind follows from the tab's settings, which are captured when
// the port opens and stay fixed until the next open; the settings widgets are disabled meanwhile.
class CarTab : public QWidget, public ToolPage
{
    Q_OBJECT
public:
    // With a store, what the user sets in the tab is kept between runs.
    explicit CarTab(PortLists *lists, SettingsStore *store = nullptr, QWidget *parent = nullptr);
    ~CarTab() override;

    SerialPortGroup *portGroup() const { return m_portGroup; }
    CarScopePage *scopePage() const { return m_scope; }

    // Step of the one-second tick.
    void reconnectIfLost();
    void tick() override { reconnectIfLost(); }
    bool needsTick() const override;

    // Payload length agreed for a command code under the settings of the last open.
    int car_frame_len(int code) const { return m_decoder.frameLength(code); }
    // Bytes received and not yet consumed.
    qsizetype receiveBuffered() const { return m_decoder.buffered(); }

    // Frame handlers: each reads car_frame_len(K) bytes from payload.
    void car_show_image(const char *payload);
    // Without a payload it redraws the sensor pictures from the last frame.
    void car_show_ccd(const char *payload = nullptr);

    void car_set_port_controls(bool open);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    // Cuts the frames out of a received chunk and shows each.
    void car_read(const QByteArray &data);

private slots:
    void on_car_imgBox_currentIndexChanged(int index);
    void on_car_thr_val_valueChanged(int value);
    void on_car_ccd_val1_valueChanged(int value);
    void on_car_ccd_val2_valueChanged(int value);
    void on_car_ccd_gray_toggled(bool checked);
    void on_car_ccd_img_sel_currentIndexChanged(int index);
    void on_car_image_save_clicked();
    void on_car_ccd_save_clicked();
    void on_car_replayBrowse_clicked();
    void on_car_replayButton_clicked();

private:
    void onPortStateChanged(bool open);
    // A capture goes through the decoder as if it came from the port, while the port is closed.
    void startReplay();
    void endReplay(const QString &status);
    void showReplaying(bool running);
    // The settings as the form shows them now, read in one place.
    CarSettings readSettings() const;
    void openSteps();
    void closeSteps();
    void thresholdChanged(QLabel *valueLabel, int value);
    void redrawIfClosed();
    // The widgets of the second CCD sensor, shown while two are set.
    QList<QWidget *> secondSensor() const;
    // The views have been laid out anew: later frames are drawn at their new size, and the last
    // ones again at once.
    void viewsResized();
    void drawSensor(int index, QLabel *view, QSlider *slider, QLabel *maxLabel, QLabel *valueLabel,
                    QLabel *greyMax, QLabel *greyMin, QLabel *greyAverage, QLabel *maxDiff);

    Ui::CarTab *ui;
    SerialPortGroup *m_portGroup;
    CarScopePage *m_scope = nullptr;
    FrameDecoder m_decoder;

    CarSettings m_settings;       // of the last open
    std::vector<uchar> m_imgWork; // from open to close

    // Lines of the last frame, then their differences; kept after close for redraws.
    std::vector<uchar> m_ccdWork;
    bool m_ccdFrameInWork = false; // the buffer of this open has received a frame
    bool m_ccdDataPresent = false; // a sensor picture has been drawn
    bool m_ccdRedrawing = false;
    int m_ccdSelected = 0;
    CcdHistory m_history;

    // The last frame of each kind as it came, for saving; kept across closes like the pictures.
    struct LastImage
    {
        std::vector<uchar> payload;
        int format = 0;
        int width = 0;
        int height = 0;
        CarImage::FrameOptions options;
    };
    LastImage m_lastImage;
    struct LastCcd
    {
        std::vector<uchar> lines;
        int count = 0;
        int pixels = 0;
    };
    LastCcd m_lastCcd;
    CarSavePath m_savePath;
    CaptureReplay *m_replay;
};
