/*
 * Sets monitor brightness over DDC/CI through libddcutil, loaded at run time, with every library
 * call made on a dedicated thread. DdcBrightness owns the thread and a DdcWorker moved onto it.
 * detect(), read() and set() each post a lambda to the worker, which opens displays or reads and
 * writes the kBrightness feature. The worker posts the outcome back to the DdcBrightness thread as
 * detected(), levelRead() or failed(). The worker keeps its open handles between calls, so read()
 * and set() find no monitor until detect() has run.
 */
#include "platform/DdcBrightness.h"

#include <QLoggingCategory>

#include <ddcutil_c_api.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

Q_LOGGING_CATEGORY(lcDdc, "lumadeck.brightness.ddc")

namespace lumadeck {

namespace {

constexpr DDCA_Vcp_Feature_Code kBrightness = 0x10;

// libddcutil is loaded when monitors are first looked for, not with the
// program: it is optional (no DDC/CI without it), and loading it probes the
// system and talks on standard output, which must stay clean for
// "lumadeck --version".
struct DdcApi {
    decltype(&ddca_get_display_info_list2) getDisplayInfoList = nullptr;
    decltype(&ddca_free_display_info_list) freeDisplayInfoList = nullptr;
    decltype(&ddca_open_display2) openDisplay = nullptr;
    decltype(&ddca_close_display) closeDisplay = nullptr;
    decltype(&ddca_get_non_table_vcp_value) getValue = nullptr;
    decltype(&ddca_set_non_table_vcp_value) setValue = nullptr;

    // The library is resolved once per process in a function-local static. A library missing any
    // function is reset to all-null, and the null getDisplayInfoList then makes load() return
    // nullptr on every call.
    static const DdcApi *load()
    {
        static const DdcApi api = [] {
            DdcApi loaded;
            // RTLD_LOCAL keeps the library's symbols out of the global namespace. The handle is
            // never closed, so the resolved pointers stay valid for the life of the program.
            void *library = dlopen("libddcutil.so.4", RTLD_NOW | RTLD_LOCAL);
            if (!library) {
                qCInfo(lcDdc) << "No libddcutil, so no DDC/CI monitors:" << dlerror();
                return loaded;
            }
            const auto resolve = [library](auto &function, const char *name) {
                // Each symbol is cast to its field's own type, which is the exact signature
                // declared in ddcutil_c_api.h.
                function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
                return function != nullptr;
            };
            if (!(resolve(loaded.getDisplayInfoList, "ddca_get_display_info_list2") &&
                  resolve(loaded.freeDisplayInfoList, "ddca_free_display_info_list") &&
                  resolve(loaded.openDisplay, "ddca_open_display2") &&
                  resolve(loaded.closeDisplay, "ddca_close_display") &&
                  resolve(loaded.getValue, "ddca_get_non_table_vcp_value") &&
                  resolve(loaded.setValue, "ddca_set_non_table_vcp_value"))) {
                qCInfo(lcDdc) << "libddcutil lacks a function Lumadeck needs; no DDC/CI monitors";
                loaded = DdcApi();
            }
            return loaded;
        }();
        return api.getDisplayInfoList ? &api : nullptr;
    }
};

// Lives on the DDC thread; owns the open displays.
class DdcWorker final : public QObject
{
public:
    ~DdcWorker() override { closeAll(); }

    int detect()
    {
        // Detecting again closes every earlier handle first, so handles never pile up across
        // calls.
        closeAll();
        m_api = DdcApi::load();
        if (!m_api)
            return 0;
        DDCA_Display_Info_List *list = nullptr;
        // A failed list call reports zero monitors and leaves the worker with no handles.
        if (m_api->getDisplayInfoList(false, &list) != 0 || !list)
            return 0;
        for (int i = 0; i < list->ct; ++i) {
            DDCA_Display_Handle handle = nullptr;
            // A display that cannot be opened is logged by model and skipped, so the count
            // returned covers only opened displays.
            if (m_api->openDisplay(list->info[i].dref, false, &handle) == 0 && handle)
                m_handles.push_back(handle);
            else
                qCInfo(lcDdc) << "Cannot open DDC/CI display" << list->info[i].model_name;
        }
        // The list is freed once the handles are taken; the handles stay open until closeAll.
        m_api->freeDisplayInfoList(list);
        return int(m_handles.size());
    }

    double read()
    {
        double level = -1;
        for (DDCA_Display_Handle handle : m_handles) {
            DDCA_Non_Table_Vcp_Value value{};
            if (m_api->getValue(handle, kBrightness, &value) != 0)
                continue;
            // The maximum and current values each come as two bytes, high byte first. For example,
            // mh 0 and ml 100 give a maximum of 100, and sh 0 and sl 50 a current value of 50, so
            // the level is 0.5.
            const int max = value.mh << 8 | value.ml;
            const int now = value.sh << 8 | value.sl;
            // As in the sysfs backend, the last display that answers sets the level; -1 means none
            // did.
            if (max > 0)
                level = std::clamp(double(now) / max, 0.0, 1.0);
        }
        return level;
    }

    bool set(double level)
    {
        // Every monitor is tried even after one fails, and the result is false if any read or
        // write failed.
        bool all = true;
        for (DDCA_Display_Handle handle : m_handles) {
            DDCA_Non_Table_Vcp_Value value{};
            // The maximum is read before each write, because the target is scaled to each
            // monitor's own range.
            if (m_api->getValue(handle, kBrightness, &value) != 0) {
                all = false;
                continue;
            }
            const int max = value.mh << 8 | value.ml;
            // For example, 0.4 with a maximum of 100 writes 40, split into high byte 0 and low
            // byte 40.
            const int target = int(std::lround(level * max));
            if (m_api->setValue(handle, kBrightness, uint8_t(target >> 8), uint8_t(target & 0xff)) != 0)
                all = false;
        }
        return all;
    }

private:
    void closeAll()
    {
        // Handles are closed only through the API that opened them, so without an API there is
        // nothing to close.
        if (m_api) {
            for (DDCA_Display_Handle handle : m_handles)
                m_api->closeDisplay(handle);
        }
        m_handles.clear();
    }

    const DdcApi *m_api = nullptr;
    std::vector<DDCA_Display_Handle> m_handles;
};

} // namespace

DdcBrightness::DdcBrightness(QObject *parent)
    : BrightnessBackend(parent)
    , m_worker(new DdcWorker)
{
    m_thread.setObjectName(QStringLiteral("DDC/CI"));
    m_worker->moveToThread(&m_thread);
    // The worker is deleted once the DDC thread finishes, and its destructor closes the handles.
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

DdcBrightness::~DdcBrightness()
{
    // The wait blocks until the DDC thread has stopped, so no worker code is still running when
    // this object's members are destroyed.
    m_thread.quit();
    m_thread.wait();
}

void DdcBrightness::detect()
{
    auto *worker = static_cast<DdcWorker *>(m_worker);
    // The cast gives the lambda DdcWorker's methods. The call runs on the DDC thread, where
    // m_worker lives.
    QMetaObject::invokeMethod(m_worker, [this, worker] {
        const int count = worker->detect();
        // Queued to this object: dropped if it is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, count] {
                // m_displays is written only here, on this object's thread, never from the worker.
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
        // A failed read posts nothing, so listeners keep the level they had.
        if (level < 0)
            return;
        QMetaObject::invokeMethod(
            this, [this, level] { Q_EMIT levelRead(level); }, Qt::QueuedConnection);
    });
}

void DdcBrightness::set(double level)
{
    // NaN or infinity is dropped, and the level is clamped here before it crosses to the worker,
    // which scales it as given.
    if (!std::isfinite(level))
        return;
    level = std::clamp(level, 0.0, 1.0);
    auto *worker = static_cast<DdcWorker *>(m_worker);
    QMetaObject::invokeMethod(m_worker, [this, worker, level] {
        if (worker->set(level))
            return;
        // One message covers every monitor, because the worker only reports whether all of them
        // took the level.
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT failed(tr("A monitor did not take the new brightness.")); }, Qt::QueuedConnection);
    });
}

} // namespace lumadeck
