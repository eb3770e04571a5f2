#pragma once
// libburn (drives, burning, erasing) and libisofs (the image), loaded when a recorder is first made
// rather than with the program: the two bring two more libraries with them, every library linked
// is mapped and relocated by every process at start, and most runs burn no disc.

#include <libburn/libburn.h>
#include <stdint.h>  // libisofs.h uses its types without including it

#include <libisofs/libisofs.h>

#include "platform/core/Error.h"

namespace platform {

// The functions the recorder calls, named as the two libraries name them. libburn declares its
// functions in namespace burn when compiled as C++; libisofs at global scope.
struct BurnKitFunctions {
    decltype(&burn::burn_disc_add_session) burn_disc_add_session = nullptr;
    decltype(&burn::burn_disc_available_space) burn_disc_available_space = nullptr;
    decltype(&burn::burn_disc_create) burn_disc_create = nullptr;
    decltype(&burn::burn_disc_erasable) burn_disc_erasable = nullptr;
    decltype(&burn::burn_disc_erase) burn_disc_erase = nullptr;
    decltype(&burn::burn_disc_free) burn_disc_free = nullptr;
    decltype(&burn::burn_disc_get_msc1) burn_disc_get_msc1 = nullptr;
    decltype(&burn::burn_disc_get_profile) burn_disc_get_profile = nullptr;
    decltype(&burn::burn_disc_get_status) burn_disc_get_status = nullptr;
    decltype(&burn::burn_disc_track_lba_nwa) burn_disc_track_lba_nwa = nullptr;
    decltype(&burn::burn_disc_write) burn_disc_write = nullptr;
    decltype(&burn::burn_drive_cancel) burn_drive_cancel = nullptr;
    decltype(&burn::burn_drive_get_status) burn_drive_get_status = nullptr;
    decltype(&burn::burn_drive_info_free) burn_drive_info_free = nullptr;
    decltype(&burn::burn_drive_re_assess) burn_drive_re_assess = nullptr;
    decltype(&burn::burn_drive_release) burn_drive_release = nullptr;
    decltype(&burn::burn_drive_scan_and_grab) burn_drive_scan_and_grab = nullptr;
    decltype(&burn::burn_drive_wrote_well) burn_drive_wrote_well = nullptr;
    decltype(&burn::burn_fifo_inquire_status) burn_fifo_inquire_status = nullptr;
    decltype(&burn::burn_fifo_source_new) burn_fifo_source_new = nullptr;
    decltype(&burn::burn_get_read_capacity) burn_get_read_capacity = nullptr;
    decltype(&burn::burn_initialize) burn_initialize = nullptr;
    decltype(&burn::burn_msgs_obtain) burn_msgs_obtain = nullptr;
    decltype(&burn::burn_msgs_set_severities) burn_msgs_set_severities = nullptr;
    decltype(&burn::burn_read_data) burn_read_data = nullptr;
    decltype(&burn::burn_session_add_track) burn_session_add_track = nullptr;
    decltype(&burn::burn_session_create) burn_session_create = nullptr;
    decltype(&burn::burn_session_free) burn_session_free = nullptr;
    decltype(&burn::burn_set_messenger) burn_set_messenger = nullptr;
    decltype(&burn::burn_source_free) burn_source_free = nullptr;
    decltype(&burn::burn_track_create) burn_track_create = nullptr;
    decltype(&burn::burn_track_define_data) burn_track_define_data = nullptr;
    decltype(&burn::burn_track_free) burn_track_free = nullptr;
    decltype(&burn::burn_track_set_source) burn_track_set_source = nullptr;
    decltype(&burn::burn_write_opts_auto_write_type) burn_write_opts_auto_write_type = nullptr;
    decltype(&burn::burn_write_opts_free) burn_write_opts_free = nullptr;
    decltype(&burn::burn_write_opts_new) burn_write_opts_new = nullptr;
    decltype(&burn::burn_write_opts_set_multi) burn_write_opts_set_multi = nullptr;
    decltype(&burn::burn_write_opts_set_simulate) burn_write_opts_set_simulate = nullptr;
    decltype(&burn::burn_write_opts_set_underrun_proof) burn_write_opts_set_underrun_proof = nullptr;
    decltype(&::iso_data_source_unref) iso_data_source_unref = nullptr;
    decltype(&::iso_error_to_msg) iso_error_to_msg = nullptr;
    decltype(&::iso_get_messenger) iso_get_messenger = nullptr;
    decltype(&::iso_image_create_burn_source) iso_image_create_burn_source = nullptr;
    decltype(&::iso_image_get_root) iso_image_get_root = nullptr;
    decltype(&::iso_image_import) iso_image_import = nullptr;
    decltype(&::iso_image_new) iso_image_new = nullptr;
    decltype(&::iso_image_unref) iso_image_unref = nullptr;
    decltype(&::iso_init) iso_init = nullptr;
    decltype(&::iso_node_get_type) iso_node_get_type = nullptr;
    decltype(&::iso_read_opts_free) iso_read_opts_free = nullptr;
    decltype(&::iso_read_opts_new) iso_read_opts_new = nullptr;
    decltype(&::iso_read_opts_set_start_block) iso_read_opts_set_start_block = nullptr;
    decltype(&::iso_set_msgs_severities) iso_set_msgs_severities = nullptr;
    decltype(&::iso_tree_add_new_node) iso_tree_add_new_node = nullptr;
    decltype(&::iso_tree_path_to_node) iso_tree_path_to_node = nullptr;
    decltype(&::iso_tree_set_follow_symlinks) iso_tree_set_follow_symlinks = nullptr;
    decltype(&::iso_write_opts_free) iso_write_opts_free = nullptr;
    decltype(&::iso_write_opts_new) iso_write_opts_new = nullptr;
    decltype(&::iso_write_opts_set_appendable) iso_write_opts_set_appendable = nullptr;
    decltype(&::iso_write_opts_set_iso_level) iso_write_opts_set_iso_level = nullptr;
    decltype(&::iso_write_opts_set_joliet) iso_write_opts_set_joliet = nullptr;
    decltype(&::iso_write_opts_set_joliet_long_names) iso_write_opts_set_joliet_long_names = nullptr;
    decltype(&::iso_write_opts_set_ms_block) iso_write_opts_set_ms_block = nullptr;
};

// Both libraries loaded once for the process (the first call; any thread) and set up to queue their
// messages for the caller, kept until the process ends (see platform/core/LibraryOnDemand.h); the
// loader's reason when either cannot be loaded.
Result<const BurnKitFunctions*> BurnKit();

}  // namespace platform
