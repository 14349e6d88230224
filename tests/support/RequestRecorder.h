// A host callback that records every request it receives.
#pragma once

#include <vector>

#include "host/PluginTypes.h"

struct RecordedRequest {
    PluginDescriptor* descriptor;
    int32_t request, index, value;
    void* ptr;
    float opt;
    MidiEvent event; // the first event, for kHostSendEvents
};

// One recorder at a time; tests reset it before use.
struct RequestRecorder {
    // A static inside the function gives every source that includes this header the same list,
    // with no definition needed elsewhere.
    static std::vector<RecordedRequest>& requests() {
        static std::vector<RecordedRequest> list;
        return list;
    }
    static int32_t& answer() {
        static int32_t value = 0;
        return value;
    }
    // Clears the list as well as setting the answer, so requests of an earlier test cannot be
    // counted in the next.
    static void reset(int32_t answerWith) {
        requests().clear();
        answer() = answerWith;
    }
    static int count(int32_t request) {
        int n = 0;
        for (const auto& r : requests())
            n += r.request == request ? 1 : 0;
        return n;
    }
    static int32_t TAMO_CALL callback(PluginDescriptor* d, int32_t request, int32_t index,
                                      int32_t value, void* ptr, float opt) {
        RecordedRequest entry{d, request, index, value, ptr, opt, {}};
        // ptr is read as an event list for this request alone; for others, or an empty list,
        // entry.event stays zeroed.
        if (request == kHostSendEvents && ptr != nullptr) {
            const auto* list = static_cast<const EventList*>(ptr);
            if (list->count > 0 && eventAt(list, 0) != nullptr)
                entry.event = *eventAt(list, 0);
        }
        requests().push_back(entry);
        // Every request gets the same answer until the next reset.
        return answer();
    }
};
