// Owners of sd-bus objects, shared by every session-bus client of the platform core (the file-chooser portal,
// the desktop's colour-scheme setting): each releases its object when dropped.
#pragma once

#include <systemd/sd-bus.h>

namespace platform {

struct Bus {
  sd_bus* bus = nullptr;
  Bus() = default;
  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;
  ~Bus() {
    if (bus) sd_bus_flush_close_unref(bus);
  }
};
struct Message {
  sd_bus_message* m = nullptr;
  Message() = default;
  Message(const Message&) = delete;
  Message& operator=(const Message&) = delete;
  ~Message() { sd_bus_message_unref(m); }
};
struct Slot {
  sd_bus_slot* slot = nullptr;
  Slot() = default;
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;
  ~Slot() { sd_bus_slot_unref(slot); }
};

}  // namespace platform
