/*
 * Holds one function pointer per libusb call the driver makes, each defaulting to the real libusb
 * function, so a default table drives the real bus and a test swaps only the entries it scripts.
 * The driver and each of its devices keep a copy of the table.
 */
#pragma once
// The libusb-1.0 calls the libusb driver makes, gathered in one table so that
// tests can stand a scripted bus in for the real one.
#include <libusb.h>

namespace platform {

// Plain function pointers only, so copying the table copies every binding.
struct LibusbApi {
  int (*init)(libusb_context**) = libusb_init;
  void (*exit)(libusb_context*) = libusb_exit;
  int (*has_capability)(uint32_t) = libusb_has_capability;
  int (*hotplug_register_callback)(libusb_context*, int, int, int, int, int, libusb_hotplug_callback_fn, void*,
                                   libusb_hotplug_callback_handle*) = libusb_hotplug_register_callback;
  void (*hotplug_deregister_callback)(libusb_context*, libusb_hotplug_callback_handle) =
      libusb_hotplug_deregister_callback;
  // Handles pending events and returns once the time-out passes; the driver passes no completion
  // flag.
  int (*handle_events_timeout_completed)(libusb_context*, struct timeval*, int*) =
      libusb_handle_events_timeout_completed;
  ssize_t (*get_device_list)(libusb_context*, libusb_device***) = libusb_get_device_list;
  // The int is libusb's flag for unreferencing each listed device as the list is freed.
  void (*free_device_list)(libusb_device**, int) = libusb_free_device_list;
  libusb_device* (*ref_device)(libusb_device*) = libusb_ref_device;
  void (*unref_device)(libusb_device*) = libusb_unref_device;
  int (*get_device_descriptor)(libusb_device*, libusb_device_descriptor*) = libusb_get_device_descriptor;
  int (*get_active_config_descriptor)(libusb_device*, libusb_config_descriptor**) =
      libusb_get_active_config_descriptor;
  void (*free_config_descriptor)(libusb_config_descriptor*) = libusb_free_config_descriptor;
  int (*open)(libusb_device*, libusb_device_handle**) = libusb_open;
  void (*close)(libusb_device_handle*) = libusb_close;
  int (*set_auto_detach_kernel_driver)(libusb_device_handle*, int) = libusb_set_auto_detach_kernel_driver;
  int (*claim_interface)(libusb_device_handle*, int) = libusb_claim_interface;
  int (*release_interface)(libusb_device_handle*, int) = libusb_release_interface;
  int (*set_interface_alt_setting)(libusb_device_handle*, int, int) = libusb_set_interface_alt_setting;
  int (*bulk_transfer)(libusb_device_handle*, unsigned char, unsigned char*, int, int*, unsigned int) =
      libusb_bulk_transfer;
};

}  // namespace platform
