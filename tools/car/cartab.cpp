// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/car/cartab.h"
#include "ui_cartab.h"

#include "common/filepaths.h"
#include "common/filesave.h"
#include "common/settingsstore.h"
#include "serial/serialportgroup.h"
#include "tools/car/capturereplay.h"
#include "tools/car/carexport.h"
#include "tools/car/carimage.h"
#include "tools/car/carscopepage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QSpinBox>

#include <cstring>

// Builds the form, then wires the serial port group and the capture replay into the same car_read
// path, adds the oscilloscope page and finally registers the remembered settings. Order matters:
// car_set_port_controls runs before m_scope exists, which is why that method checks m_scope for
// null.
CarTab::CarTab(PortLists *lists, SettingsStore *store, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::CarTab)
{
    ui->setupUi(this);
    // The lower camera view and the second sensor, hidden by the settings of an open, keep their
    // room: the other views stay as large as they were when the open read their sizes.
    QList<QWidget *> keepRoom = secondSensor();
    // The lower camera view joins the second sensor's widgets, so hiding it for an RGB565 open
    // leaves its space in the layout.
    keepRoom << ui->car_img_bin;
    for (QWidget *w : keepRoom) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    // A resize of any of these three views re-reads the view sizes and redraws the last frame (see
    // eventFilter and viewsResized).
    for (QWidget *view : {ui->car_img_original, ui->car_ccd_img1, ui->car_ccd_img})
        view->installEventFilter(this);
    SerialPortGroup::Widgets w{ui->car_portBox,       ui->car_baudRateBox,     ui->car_dataBitsBox,
                               ui->car_parityBox,     ui->car_stopBitsBox,     ui->car_OpenCloseButton,
                               ui->car_iserror_check, ui->car_is_relink_check, true};
    m_portGroup = new SerialPortGroup(w, lists, this);
    connect(m_portGroup, &SerialPortGroup::tickNeeded, this, [this] { wakeTick(); });
    // Seeds the sensor count before the first car_set_port_controls, whose second-sensor
    // visibility reads m_settings.ccd.count; here the combo text is taken unbounded, while
    // readSettings bounds it.
    m_settings.ccd.count = ui->car_ccd_num->currentText().toInt();
    // m_scope is still null here, so only the tab's own widgets are set; the page gets its own
    // call once it is made.
    car_set_port_controls(false);
    connect(m_portGroup, &SerialPortGroup::received, this, &CarTab::car_read);
    connect(m_portGroup, &SerialPortGroup::portStateChanged, this, &CarTab::onPortStateChanged);
    m_replay = new CaptureReplay(this);
    // Replayed bytes take exactly the same decoding path as bytes from the port.
    connect(m_replay, &CaptureReplay::data, this, &CarTab::car_read);
    connect(m_replay, &CaptureReplay::finished, this, [this] { endReplay(tr("回放结束")); });

    ui->car_imgBox->clear();
    ui->car_imgBox->addItem(tr("二值化图像"));
    ui->car_imgBox->addItem(tr("灰度图像"));
    ui->car_imgBox->addItem(tr("彩色图像"));

    // The oscilloscope comes last: it reads the channel settings the rest of the tab has set up.
    m_scope = new CarScopePage;
    m_scope->setSavePath(&m_savePath);
    ui->tabWidget->addTab(m_scope, tr("虚拟示波器"));
    m_scope->setPortControls(false);

    // Each add ties a key in the "car" group to a widget's state; the page registers its own keys
    // into the same group.
    const SettingsGroup s(store, QStringLiteral("car"));
    m_portGroup->remember(s);
    s.add("imageFormat", ui->car_imgBox);
    s.add("imageWidth", ui->car_img_w);
    s.add("imageHeight", ui->car_img_h);
    // One button of each pair: the other follows.
    s.add("binaryLowBitFirst", ui->car_bin_l);
    s.add("binaryZeroIsBlack", ui->car_img_color_0b);
    s.add("greyThreshold", ui->car_thr_val);
    s.add("rgb565BigEndian", ui->car_img_rgb565_b);
    s.add("ccdThreshold1", ui->car_ccd_val1);
    s.add("ccdThreshold2", ui->car_ccd_val2);
    s.add("ccdCount", ui->car_ccd_num, SettingsStore::ComboBy::Text);
    s.add("ccdPixels", ui->car_ccd_line);
    s.add("ccdShowsGrey", ui->car_ccd_gray);
    m_scope->remember(s);
    // The shared save folder has no widget, so it is stored and restored through a getter and a
    // setter lambda.
    s.add(
        "lastDirectory", this, [this] { return m_savePath.directory(); },
        [this](const QString &directory) {
            m_savePath.setDirectory(directory);
            return QString();
        });
    s.add("page", ui->tabWidget);
    s.add("input", ui->car_inputBox);
    s.add("replayFile", ui->car_replayFile);
    s.add("replayRate", ui->car_replayRate);
}

CarTab::~CarTab()
{
    // The replay is stopped before the form is deleted: its data signal leads into car_read, which
    // draws into the form's widgets.
    m_replay->stop();
    delete ui;
}

bool CarTab::needsTick() const
{
    return m_portGroup->needsTick();
}

void CarTab::reconnectIfLost()
{
    m_portGroup->reconnectIfLost();
}

// Routes incoming bytes: a text-line open hands the raw chunk to the scope; otherwise the decoder
// cuts frames and calls back with a frame code and its payload.
void CarTab::car_read(const QByteArray &data)
{
    // Text lines are the whole stream: no frames are cut from it.
    if (m_scope->readsTextLines()) {
        m_scope->car_add_text(data);
        return;
    }
    m_decoder.feed(data.constData(), data.size(), [this](int code, const char *payload) {
        // Codes 1 and 2 are the camera and CCD frames whose lengths openSteps sets; every other
        // code the decoder reports goes to the scope as a sample frame (openSteps sets code 3's
        // length to the scope's frame length).
        switch (code) {
        case 1:
            car_show_image(payload);
            break;
        case 2:
            car_show_ccd(payload);
            break;
        default:
            m_scope->car_add_samples(payload);
            break;
        }
    });
}

void CarTab::onPortStateChanged(bool open)
{
    ui->car_replayButton->setEnabled(!open);
    // Opening and closing the port run the same steps that starting and ending a replay run.
    if (open)
        openSteps();
    else
        closeSteps();
}

void CarTab::on_car_replayBrowse_clicked()
{
    const QString path = chooseFileToOpen(tr("所有文件(*.*)"));
    if (!path.isEmpty())
        ui->car_replayFile->setText(shownPath(path));
}

void CarTab::on_car_replayButton_clicked()
{
    if (m_replay->isRunning())
        endReplay(tr("回放已停止"));
    else
        startReplay();
}

void CarTab::startReplay()
{
    // Replay and a live port are exclusive: the button is disabled while open, and this check
    // guards the call as well.
    if (m_portGroup->isOpen())
        return;
    // The settings are taken as an open takes them, and the views start as after an open.
    openSteps();
    // openSteps has already switched the controls to the open state, so a file that fails to open
    // must be undone with closeSteps.
    if (!m_replay->start(typedPath(ui->car_replayFile->text()), ui->car_replayRate->value())) {
        closeSteps();
        ui->car_replayStatus->setText(tr("打开文件失败：%1").arg(m_replay->errorString()));
        return;
    }
    showReplaying(true);
    ui->car_replayStatus->setText(tr("正在回放"));
}

void CarTab::endReplay(const QString &status)
{
    // The byte count is read before stop(), for the status line.
    const qint64 played = m_replay->position();
    m_replay->stop();
    closeSteps();
    showReplaying(false);
    ui->car_replayStatus->setText(status + tr("：%1 字节").arg(played));
}

void CarTab::showReplaying(bool running)
{
    // While a replay runs, the port button and the replay inputs are locked and the replay button
    // becomes the stop button.
    for (QWidget *w :
         {static_cast<QWidget *>(ui->car_OpenCloseButton), static_cast<QWidget *>(ui->car_replayFile),
          static_cast<QWidget *>(ui->car_replayBrowse), static_cast<QWidget *>(ui->car_replayRate)})
        w->setEnabled(!running);
    ui->car_replayButton->setText(running ? tr("停止回放") : tr("回放"));
}

CarSettings CarTab::readSettings() const
{
    CarSettings s;
    s.image.width = ui->car_img_w->value();
    s.image.height = ui->car_img_h->value();
    s.image.type = ui->car_imgBox->currentIndex();
    // Taken before the open shows or hides the lower view for the format.
    const QSize view = CarImage::viewSize(ui->car_img_original->size());
    s.image.viewWidth = view.width();
    s.image.viewHeight = view.height();
    // Bounded to 1..2: combo text "3" gives 2, and text that is not a number gives 0 from toInt
    // and so 1.
    s.ccd.count = qBound(1, ui->car_ccd_num->currentText().toInt(), 2);
    s.ccd.pixels = ui->car_ccd_line->value();
    s.ccd.viewWidth = ui->car_ccd_img1->width();
    s.ccd.viewHeight = ui->car_ccd_img1->height();
    s.ccd.historyWidth = ui->car_ccd_img->width();
    s.ccd.historyHeight = ui->car_ccd_img->height();
    return s;
}

void CarTab::openSteps()
{
    // The scope goes first: input index 1 selects text lines, and the scope's frame length becomes
    // the length of code 3 frames.
    m_scope->captureSettings(ui->car_inputBox->currentIndex() == 1);
    m_decoder.setFrameLength(3, m_scope->frameLength());

    m_settings = readSettings();
    const CarSettings::Image &img = m_settings.image;
    const size_t pixels = size_t(img.width) * size_t(img.height);
    // One byte per pixel, two for RGB565: a 160 by 120 image gets 38400 bytes for RGB565 and 19200
    // otherwise.
    m_imgWork.assign(img.type == CarImage::Rgb565 ? 2 * pixels : pixels, 0);
    ui->car_img_bin->setVisible(img.type != CarImage::Rgb565);
    m_decoder.setFrameLength(1, CarImage::payloadLength(img.type, img.width, img.height));

    const CarSettings::Ccd &ccd = m_settings.ccd;
    // A CCD frame is count × pixels bytes, e.g. 2 × 128 = 256. The work buffer holds twice that:
    // the lines first, then a difference line for each sensor (see drawSensor).
    m_decoder.setFrameLength(2, ccd.count * ccd.pixels);
    m_ccdWork.assign(2 * size_t(ccd.count) * size_t(ccd.pixels), 0);
    // The zeroed buffer holds no frame yet, so a payload-less car_show_ccd draws nothing until a
    // real frame arrives.
    m_ccdFrameInWork = false;

    // Refilling the selector empties the trajectory record through its change slot.
    ui->car_ccd_img_sel->clear();
    for (int i = 1; i <= ccd.count; ++i)
        ui->car_ccd_img_sel->addItem(QString::number(i));
    m_ccdSelected = ui->car_ccd_img_sel->currentIndex();

    car_set_port_controls(true);
    m_history.reset(ccd.pixels, ccd.historyHeight);

    // Bytes of a partly read frame from before this open would be cut with the new lengths, so the
    // decoder starts empty.
    m_decoder.clear();
}

void CarTab::closeSteps()
{
    car_set_port_controls(false);
    // Swapping with an empty vector releases the image buffer's memory, which clear() would keep;
    // car_show_image grows it again if a frame comes.
    std::vector<uchar>().swap(m_imgWork);
}

void CarTab::car_set_port_controls(bool open)
{
    // The port widgets and the button follow the port in SerialPortGroup.
    const QList<QWidget *> settings{ui->car_imgBox,       ui->car_img_w,        ui->car_img_h,
                                    ui->car_bin_b,        ui->car_bin_l,        ui->car_img_color_1b,
                                    ui->car_img_color_0b, ui->car_img_rgb565_l, ui->car_img_rgb565_b,
                                    ui->car_ccd_num,      ui->car_inputBox};
    for (QWidget *w : settings)
        w->setEnabled(!open);
    if (m_scope)
        m_scope->setPortControls(open);
    // The second sensor's widgets follow the count captured by the last open (or the one seeded in
    // the constructor), not the combo as it stands.
    const bool second = m_settings.ccd.count > 1;
    for (QWidget *w : secondSensor())
        w->setVisible(second);
}

QList<QWidget *> CarTab::secondSensor() const
{
    return {ui->car_ccd_img2,      ui->car_ccd_label2,    ui->car_ccd_lin2,      ui->car_ccd_val2,
            ui->car_ccd_val2_max,  ui->car_ccd_val2_min,  ui->car_ccd_val2_text, ui->car_ccd_gray2_max,
            ui->car_ccd_gray2_min, ui->car_ccd_gray2_ave, ui->car_ccd_maxdiff2};
}

bool CarTab::eventFilter(QObject *watched, QEvent *event)
{
    // Every resize of a watched view rereads all view sizes; the event is then passed on
    // unchanged.
    if (event->type() == QEvent::Resize)
        viewsResized();
    return QWidget::eventFilter(watched, event);
}

// Only the view sizes follow a resize; image and sensor dimensions stay as the open read them. The
// trajectory record keeps its row count but its picture follows the new width.
void CarTab::viewsResized()
{
    const CarSettings now = readSettings();
    CarSettings::Image &image = m_settings.image;
    image.viewWidth = now.image.viewWidth;
    image.viewHeight = now.image.viewHeight;
    // The record keeps the rows it was given at the open; its lines follow the width.
    CarSettings::Ccd &ccd = m_settings.ccd;
    ccd.viewWidth = now.ccd.viewWidth;
    ccd.viewHeight = now.ccd.viewHeight;
    ccd.historyWidth = now.ccd.historyWidth;

    // The last frame only if it was read with the settings in force (frames of an earlier open
    // may have another size).
    const LastImage &last = m_lastImage;
    if (!last.payload.empty() && last.format == image.type && last.width == image.width &&
        last.height == image.height) {
        // A copy is needed: car_show_image reassigns m_lastImage.payload from the pointer it is
        // given, which would otherwise point into that same vector.
        const std::vector<uchar> payload = last.payload;
        car_show_image(reinterpret_cast<const char *>(payload.data()));
    }
    // Without a payload, car_show_ccd redraws from the work buffer, and only if a frame has been
    // read into it since the last open.
    car_show_ccd();
}

// ---- camera ----

void CarTab::on_car_imgBox_currentIndexChanged(int index)
{
    ui->car_img_stacked->setCurrentIndex(index);
}

void CarTab::on_car_thr_val_valueChanged(int value)
{
    // The threshold is read at every grey frame; nothing to redraw until the next one.
    Q_UNUSED(value);
}

void CarTab::car_show_image(const char *payload)
{
    // The payload is kept with the option boxes as they stand, so saving rebuilds the frame as it
    // arrived even if the options change later.
    const auto *in = reinterpret_cast<const uchar *>(payload);
    const CarSettings::Image &img = m_settings.image;
    const int w = img.width, h = img.height, W = img.viewWidth, H = img.viewHeight;
    const int count = w * h;
    const size_t need = img.type == CarImage::Rgb565 ? 2 * size_t(count) : size_t(count);
    // The buffer can be empty here after closeSteps released it, e.g. when viewsResized redraws
    // the last image while the port is closed.
    if (m_imgWork.size() < need)
        m_imgWork.resize(need);
    uchar *work = m_imgWork.data();

    m_lastImage.payload.assign(in, in + CarImage::payloadLength(img.type, w, h));
    m_lastImage.format = img.type;
    m_lastImage.width = w;
    m_lastImage.height = h;
    m_lastImage.options = {ui->car_bin_b->isChecked(), ui->car_img_color_1b->isChecked(),
                           ui->car_img_rgb565_b->isChecked()};
    ui->car_image_save->setEnabled(true);

    if (img.type == CarImage::Rgb565) {
        const uchar *pixels = in;
        if (ui->car_img_rgb565_b->isChecked()) {
            // For big-endian RGB565 the byte pairs are swapped into the work buffer, leaving the
            // payload untouched; count is the pixel count, 2 × count bytes.
            CarImage::swapPairs(in, count, work);
            pixels = work;
        }
        ui->car_img_original->setPixmap(QPixmap::fromImage(CarImage::scaleRgb565(pixels, w, h, W, H)));
        return;
    }

    QImage lower;
    if (img.type == CarImage::Binarised) {
        CarImage::expandBinarised(in, count, ui->car_bin_b->isChecked(), ui->car_img_color_1b->isChecked(),
                                  work);
        const QImage upper = CarImage::scaleGrey(work, w, h, W, H);
        ui->car_img_original->setPixmap(QPixmap::fromImage(upper));
        // A binarised frame shows the same expanded picture in both views.
        lower = upper;
    } else {
        ui->car_avr->setText(QString::number(CarImage::mean(in, count)));
        // The median gets a copy in the work buffer, so the payload stays intact for the threshold
        // and the upper picture; the threshold then overwrites the copy.
        std::memcpy(work, in, size_t(count));
        ui->car_mid->setText(QString::number(CarImage::median(work, count)));
        CarImage::threshold(in, count, ui->car_thr_val->text().toInt(), work);
        ui->car_img_original->setPixmap(QPixmap::fromImage(CarImage::scaleGrey(in, w, h, W, H)));
        lower = CarImage::scaleGrey(work, w, h, W, H);
    }
    // The grid goes only on the lower picture, when CarImage::gridWanted says so for these sizes.
    if (CarImage::gridWanted(w, h, W, H))
        CarImage::drawGrid(lower, w, h);
    ui->car_img_bin->setPixmap(QPixmap::fromImage(lower));
}

// ---- linear CCD ----

void CarTab::car_show_ccd(const char *payload)
{
    // A null payload means redraw from what the work buffer already holds.
    const int n = m_settings.ccd.count, u = m_settings.ccd.pixels;
    if (payload) {
        std::memcpy(m_ccdWork.data(), payload, size_t(n) * size_t(u));
        m_ccdFrameInWork = true;
        const auto *bytes = reinterpret_cast<const uchar *>(payload);
        m_lastCcd.lines.assign(bytes, bytes + size_t(n) * size_t(u));
        m_lastCcd.count = n;
        m_lastCcd.pixels = u;
        ui->car_ccd_save->setEnabled(true);
        // Only the selected sensor's line, at offset pixels × selection, goes to the trajectory
        // record; a selection outside the count adds nothing.
        if (m_ccdSelected >= 0 && m_ccdSelected < n) {
            m_history.append(reinterpret_cast<const uchar *>(payload) + size_t(u) * size_t(m_ccdSelected));
            ui->car_ccd_img->setPixmap(QPixmap::fromImage(m_history.picture(m_settings.ccd.historyWidth)));
        }
    }
    // A buffer allocated at the last open but never filled holds no line worth drawing; the
    // pictures then keep showing the last frame they drew.
    if (!m_ccdFrameInWork)
        return;
    // drawSensor may move the sliders; the flag keeps thresholdChanged from starting a nested
    // redraw.
    m_ccdRedrawing = true;
    drawSensor(0, ui->car_ccd_img1, ui->car_ccd_val1, ui->car_ccd_val1_max, ui->car_ccd_val1_text,
               ui->car_ccd_gray1_max, ui->car_ccd_gray1_min, ui->car_ccd_gray1_ave, ui->car_ccd_maxdiff1);
    if (n > 1)
        drawSensor(1, ui->car_ccd_img2, ui->car_ccd_val2, ui->car_ccd_val2_max, ui->car_ccd_val2_text,
                   ui->car_ccd_gray2_max, ui->car_ccd_gray2_min, ui->car_ccd_gray2_ave, ui->car_ccd_maxdiff2);
    m_ccdRedrawing = false;
    // From now on a settings change while the port is closed redraws from the buffer.
    m_ccdDataPresent = true;
}

void CarTab::drawSensor(int index, QLabel *view, QSlider *slider, QLabel *maxLabel, QLabel *valueLabel,
                        QLabel *greyMax, QLabel *greyMin, QLabel *greyAverage, QLabel *maxDiff)
{
    const CarSettings::Ccd &ccd = m_settings.ccd;
    const int n = ccd.count, u = ccd.pixels, W = ccd.viewWidth, H = ccd.viewHeight;
    // Lines sit at index × u and differences after all lines: with n = 2 and u = 128, sensor 1's
    // line starts at 128 and its difference line at 384.
    const uchar *line = m_ccdWork.data() + size_t(index) * size_t(u);
    uchar *diff = m_ccdWork.data() + size_t(n) * size_t(u) + size_t(index) * size_t(u);
    const CarCcd::LineStats s = CarCcd::analyse(line, u, diff);

    QImage picture = CarCcd::sensorPicture(line, diff, u, s.maxDiff, W, H);
    greyMax->setText(tr("最大灰度值：%1").arg(s.greyMax));
    greyMin->setText(tr("最小灰度值：%1").arg(s.greyMin));
    greyAverage->setText(tr("平均灰度值：%1").arg(s.greyAverage));
    maxDiff->setText(tr("最大差分值：%1").arg(s.maxDiff));

    int row;
    // Grey mode sets the slider to 0..255 and maps its value to a row; difference mode lets CarCcd
    // rescale the slider to the frame's largest difference, moving its value and label when the
    // old value does not fit.
    if (ui->car_ccd_gray->isChecked()) {
        slider->setMaximum(255);
        maxLabel->setText(QStringLiteral("255"));
        row = CarCcd::greyRow(slider->value(), H);
    } else {
        const CarCcd::Slider adjusted = CarCcd::differenceSlider(slider->value(), s.maxDiff);
        if (adjusted.value != slider->value()) {
            slider->setValue(adjusted.value);
            valueLabel->setText(QString::number(adjusted.value));
        }
        slider->setMaximum(adjusted.maximum);
        maxLabel->setText(QString::number(adjusted.maximum));
        row = CarCcd::diffRow(adjusted.value, s.maxDiff, H);
    }
    CarCcd::drawThreshold(picture, row);
    view->setPixmap(QPixmap::fromImage(picture));
}

void CarTab::thresholdChanged(QLabel *valueLabel, int value)
{
    valueLabel->setText(QString::number(value));
    // A redraw moves the slider itself; that move must not start another redraw.
    if (!m_ccdRedrawing)
        redrawIfClosed();
}

void CarTab::redrawIfClosed()
{
    // While the port is open the next frame shows the change.
    if (!m_portGroup->isOpen() && m_ccdDataPresent)
        car_show_ccd();
}

void CarTab::on_car_ccd_val1_valueChanged(int value)
{
    thresholdChanged(ui->car_ccd_val1_text, value);
}

void CarTab::on_car_ccd_val2_valueChanged(int value)
{
    thresholdChanged(ui->car_ccd_val2_text, value);
}

void CarTab::on_car_ccd_gray_toggled(bool checked)
{
    Q_UNUSED(checked);
    redrawIfClosed();
}

void CarTab::on_car_ccd_img_sel_currentIndexChanged(int index)
{
    m_ccdSelected = index;
    // Changing the sensor empties the trajectory record; openSteps relies on this when it refills
    // the selector.
    m_history.clear();
}

// ---- saving ----

void CarTab::on_car_image_save_clicked()
{
    // Taken before the dialog: frames go on arriving while it is open.
    const LastImage &f = m_lastImage;
    // The image is built from the last frame before the dialog opens, since frames can replace
    // m_lastImage while it is shown.
    const QImage image = CarImage::frameImage(f.payload.data(), f.format, f.width, f.height, f.options);
    const QString path = m_savePath.choose(this, tr("保存图像"), QStringLiteral("image"),
                                           QStringLiteral("png"), tr("PNG 图片 (*.png)"));
    if (!path.isEmpty())
        FileSave::save(this, path, [&](QIODevice *out) { return CarExport::writePng(out, image); });
}

void CarTab::on_car_ccd_save_clicked()
{
    // Copied before the dialog for the same reason: car_show_ccd reassigns m_lastCcd as frames
    // arrive.
    const LastCcd line = m_lastCcd;
    const QString path = m_savePath.choose(this, tr("保存CCD"), QStringLiteral("ccd"), QStringLiteral("csv"),
                                           tr("CSV 文件 (*.csv)"));
    if (!path.isEmpty())
        FileSave::save(this, path, [&](QIODevice *out) {
            return CarExport::writeCcdCsv(out, line.lines.data(), line.count, line.pixels);
        });
}
