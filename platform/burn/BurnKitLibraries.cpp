/*
 * Fills a table of function pointers from libburn and libisofs at run time and readies both
 * libraries for use. BurnKit holds one on-demand loader for libisofs, whose fill step, FillKit,
 * opens libburn as well and looks up the functions by name. SetUpKit then starts both libraries
 * and joins their messages. A failed open or lookup returns the library's error before SetUpKit
 * runs, so it never calls through a partly filled table.
 */
#include "platform/burn/BurnKitLibraries.h"

#include <cstdlib>

#include "platform/core/LibraryOnDemand.h"

namespace platform {

namespace {

// One message queue for both libraries; nothing printed, failures queued for the caller.
void SetUpKit(const BurnKitFunctions& f) {
    // Must come before iso_get_messenger below, because iso_init creates the messenger that call
    // returns.
    f.iso_init();
    f.burn_initialize();
    // libburn takes over the messenger of libisofs, so the recorder can read the messages of both
    // through burn_msgs_obtain; the table holds no matching libisofs function.
    f.burn_set_messenger(f.iso_get_messenger());
    // Writable arrays, since both libraries declare these parameters as plain char pointers, which
    // a string literal does not convert to.
    char queue[] = "SORRY", print[] = "NEVER", all[] = "ALL", libburnId[] = "libburn: ", libisofsId[] = "libisofs: ";
    // Messages of severity SORRY and worse are queued in either case. QB_BURN_DEBUG changes just
    // the printing, and being set is enough: even an empty value turns it on.
    f.burn_msgs_set_severities(queue, getenv("QB_BURN_DEBUG") ? all : print, libburnId);
    f.iso_set_msgs_severities(queue, getenv("QB_BURN_DEBUG") ? all : print, libisofsId);
}

// libisofs is the library on demand; libburn is opened beside it here, under the same lock, and
// stays as long: never closed, not even as the process ends (threads may still call it then, and
// what it keeps must stay reachable).
Status FillKit(SharedLibrary& libisofs, BurnKitFunctions& f) {
    // Allocated and never deleted, because a static object would have its destructor run at exit.
    static SharedLibrary* const kept = new SharedLibrary;
    SharedLibrary& libburn = *kept;
    // If this step runs again after a failed lookup, libburn is still open from the first attempt
    // and is used as it is.
    if (!libburn.IsOpen() && !libburn.Open("libburn.so.4"))
        return libburn.GetError();
    // The chain stops at the first name that is not found, and GetError is asked right after it.
    // The compiler checks the pointer types against the headers but not the names in quotes, so
    // text and field must be kept alike by hand. A function added to BurnKitFunctions needs a line
    // in the list of its library too, or its pointer stays null.
    if (!libburn.Symbol("burn_disc_add_session", f.burn_disc_add_session) ||
        !libburn.Symbol("burn_disc_available_space", f.burn_disc_available_space) ||
        !libburn.Symbol("burn_disc_create", f.burn_disc_create) ||
        !libburn.Symbol("burn_disc_erasable", f.burn_disc_erasable) ||
        !libburn.Symbol("burn_disc_erase", f.burn_disc_erase) ||
        !libburn.Symbol("burn_disc_free", f.burn_disc_free) ||
        !libburn.Symbol("burn_disc_get_msc1", f.burn_disc_get_msc1) ||
        !libburn.Symbol("burn_disc_get_profile", f.burn_disc_get_profile) ||
        !libburn.Symbol("burn_disc_get_status", f.burn_disc_get_status) ||
        !libburn.Symbol("burn_disc_track_lba_nwa", f.burn_disc_track_lba_nwa) ||
        !libburn.Symbol("burn_disc_write", f.burn_disc_write) ||
        !libburn.Symbol("burn_drive_cancel", f.burn_drive_cancel) ||
        !libburn.Symbol("burn_drive_get_status", f.burn_drive_get_status) ||
        !libburn.Symbol("burn_drive_info_free", f.burn_drive_info_free) ||
        !libburn.Symbol("burn_drive_re_assess", f.burn_drive_re_assess) ||
        !libburn.Symbol("burn_drive_release", f.burn_drive_release) ||
        !libburn.Symbol("burn_drive_scan_and_grab", f.burn_drive_scan_and_grab) ||
        !libburn.Symbol("burn_drive_wrote_well", f.burn_drive_wrote_well) ||
        !libburn.Symbol("burn_fifo_inquire_status", f.burn_fifo_inquire_status) ||
        !libburn.Symbol("burn_fifo_source_new", f.burn_fifo_source_new) ||
        !libburn.Symbol("burn_get_read_capacity", f.burn_get_read_capacity) ||
        !libburn.Symbol("burn_initialize", f.burn_initialize) ||
        !libburn.Symbol("burn_msgs_obtain", f.burn_msgs_obtain) ||
        !libburn.Symbol("burn_msgs_set_severities", f.burn_msgs_set_severities) ||
        !libburn.Symbol("burn_read_data", f.burn_read_data) ||
        !libburn.Symbol("burn_session_add_track", f.burn_session_add_track) ||
        !libburn.Symbol("burn_session_create", f.burn_session_create) ||
        !libburn.Symbol("burn_session_free", f.burn_session_free) ||
        !libburn.Symbol("burn_set_messenger", f.burn_set_messenger) ||
        !libburn.Symbol("burn_source_free", f.burn_source_free) ||
        !libburn.Symbol("burn_track_create", f.burn_track_create) ||
        !libburn.Symbol("burn_track_define_data", f.burn_track_define_data) ||
        !libburn.Symbol("burn_track_free", f.burn_track_free) ||
        !libburn.Symbol("burn_track_set_source", f.burn_track_set_source) ||
        !libburn.Symbol("burn_write_opts_auto_write_type", f.burn_write_opts_auto_write_type) ||
        !libburn.Symbol("burn_write_opts_free", f.burn_write_opts_free) ||
        !libburn.Symbol("burn_write_opts_new", f.burn_write_opts_new) ||
        !libburn.Symbol("burn_write_opts_set_multi", f.burn_write_opts_set_multi) ||
        !libburn.Symbol("burn_write_opts_set_simulate", f.burn_write_opts_set_simulate) ||
        !libburn.Symbol("burn_write_opts_set_underrun_proof", f.burn_write_opts_set_underrun_proof))
        return libburn.GetError();
    // A separate list because a failure has to be reported by the library that was asked; libburn
    // stays open even if a name is missing here.
    if (!libisofs.Symbol("iso_data_source_unref", f.iso_data_source_unref) ||
        !libisofs.Symbol("iso_error_to_msg", f.iso_error_to_msg) ||
        !libisofs.Symbol("iso_get_messenger", f.iso_get_messenger) ||
        !libisofs.Symbol("iso_image_create_burn_source", f.iso_image_create_burn_source) ||
        !libisofs.Symbol("iso_image_get_root", f.iso_image_get_root) ||
        !libisofs.Symbol("iso_image_import", f.iso_image_import) ||
        !libisofs.Symbol("iso_image_new", f.iso_image_new) ||
        !libisofs.Symbol("iso_image_unref", f.iso_image_unref) ||
        !libisofs.Symbol("iso_init", f.iso_init) ||
        !libisofs.Symbol("iso_node_get_type", f.iso_node_get_type) ||
        !libisofs.Symbol("iso_read_opts_free", f.iso_read_opts_free) ||
        !libisofs.Symbol("iso_read_opts_new", f.iso_read_opts_new) ||
        !libisofs.Symbol("iso_read_opts_set_start_block", f.iso_read_opts_set_start_block) ||
        !libisofs.Symbol("iso_set_msgs_severities", f.iso_set_msgs_severities) ||
        !libisofs.Symbol("iso_tree_add_new_node", f.iso_tree_add_new_node) ||
        !libisofs.Symbol("iso_tree_path_to_node", f.iso_tree_path_to_node) ||
        !libisofs.Symbol("iso_tree_set_follow_symlinks", f.iso_tree_set_follow_symlinks) ||
        !libisofs.Symbol("iso_write_opts_free", f.iso_write_opts_free) ||
        !libisofs.Symbol("iso_write_opts_new", f.iso_write_opts_new) ||
        !libisofs.Symbol("iso_write_opts_set_appendable", f.iso_write_opts_set_appendable) ||
        !libisofs.Symbol("iso_write_opts_set_iso_level", f.iso_write_opts_set_iso_level) ||
        !libisofs.Symbol("iso_write_opts_set_joliet", f.iso_write_opts_set_joliet) ||
        !libisofs.Symbol("iso_write_opts_set_joliet_long_names", f.iso_write_opts_set_joliet_long_names) ||
        !libisofs.Symbol("iso_write_opts_set_ms_block", f.iso_write_opts_set_ms_block))
        return libisofs.GetError();
    // Comes last because it calls through pointers from both lists, which would be null before the
    // lookups.
    SetUpKit(f);
    return {};
}

}  // namespace

Result<const BurnKitFunctions*> BurnKit() {
    // A function-local static is built at the first call, and C++ makes other threads wait until
    // that is done, so there is one loader for the process. The numbers in the two library names
    // select the binary interface, which has to match the headers that the pointer types come
    // from.
    static LibraryOnDemand<BurnKitFunctions> kit("libisofs.so.6", FillKit);
    return kit.Get();
}

}  // namespace platform
