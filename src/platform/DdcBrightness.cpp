#include "platform/DdcBrightness.h"

#include <QLoggingCategory>

#include <ddcutil_c_api.h>

#include <algorithm>
#include <cmath>
#include <vector>

Q_LOGGING_CATEGORY(lcDdc, "lumadeck.brightness.ddc")

namespace lumadeck {

namespace {

constexpr DDCA_Vcp_Feature_Code kBrightness = 0x10;

// Lives on the DDC thread; owns the open displays.
class DdcWorker final : public QObject
{
public:
    ~DdcWorker() override
    {
        for (DDCA_Display_Handle handle : m_handles)
            ddca_close_display(handle);
    }

    int detect()
    {
        for (DDCA_Display_Handle handle : m_handles)
            ddca_close_display(handle);
        m_handles.clear();
        DDCA_Display_Info_List *list = nullptr;
        if (ddca_get_display_info_list2(false, &list) != 0 || !list)
            return 0;
        for (int i = 0; i < list->ct; ++i) {
            DDCA_Display_Handle handle = nullptr;
            if (ddca_open_display2(list->info[i].dref, false, &handle) == 0 && handle)
                m_handles.push_back(handle);
            else
                qCInfo(lcDdc) << "Cannot open DDC/CI display" << list->info[i].model_name;
        }
        ddca_free_display_info_list(list);
        return int(m_handles.size());
    }

    double read()
    {
        double level = -1;
        for (DDCA_Display_Handle handle : m_handles) {
            DDCA_Non_Table_Vcp_Value value{};
            if (ddca_get_non_table_vcp_value(handle, kBrightness, &value) != 0)
                continue;
            const int max = value.mh << 8 | value.ml;
            const int now = value.sh << 8 | value.sl;
            if (max > 0)
                level = std::clamp(double(now) / max, 0.0, 1.0);
        }
        return level;
    }

    bool set(double level)
    {
        bool all = true;
        for (DDCA_Display_Handle handle : m_handles) {
            DDCA_Non_Table_Vcp_Value value{};
            if (ddca_get_non_table_vcp_value(handle, kBrightness, &value) != 0) {
                all = false;
                continue;
            }
            const int max = value.mh << 8 | value.ml;
            const int target = int(std::lround(level * max));
            if (ddca_set_non_table_vcp_value(handle, kBrightness, uint8_t(target >> 8), uint8_t(target & 0xff)) != 0)
                all = false;
        }
        return all;
    }

private:
    std::vector<DDCA_Display_Handle> m_handles;
};

} // namespace

DdcBrightness::DdcBrightness(QObject *parent)
    : BrightnessBackend(parent)
    , m_worker(new DdcWorker)
{
    m_thread.setObjectName(QStringLiteral("DDC/CI"));
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

DdcBrightness::~DdcBrightness()
{
    m_thread.quit();
    m_thread.wait();
}

void DdcBrightness::detect()
{
    auto *worker = static_cast<DdcWorker *>(m_worker);
    QMetaObject::invokeMethod(m_worker, [this, worker] {
        const int count = worker->detect();
        // Queued to this object: dropped if it is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, count] {
                m_displays = count;
                Q_EMIT detected(count);
            },
            Qt::QueuedConnection);
    });
}

void DdcBrightness::read()
{
    auto *worker = static_cast<DdcWorker *>(m_worker);
    QMetaObject::invokeMethod(m_worker, [this, worker] {
        const double level = worker->read();
        if (level < 0)
            return;
        QMetaObject::invokeMethod(
            this, [this, level] { Q_EMIT levelRead(level); }, Qt::QueuedConnection);
    });
}

void DdcBrightness::set(double level)
{
    if (!std::isfinite(level))
        return;
    level = std::clamp(level, 0.0, 1.0);
    auto *worker = static_cast<DdcWorker *>(m_worker);
    QMetaObject::invokeMethod(m_worker, [this, worker, level] {
        if (worker->set(level))
            return;
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT failed(tr("A monitor did not take the new brightness.")); }, Qt::QueuedConnection);
    });
}

} // namespace lumadeck
