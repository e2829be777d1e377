// Built-ins of other platforms, registered so that every such name resolves: each ignores its
// arguments and answers a fixed number. Generated once from the list of names; edit as a table.
#include "runner/host/Platform_Builtins.h"
#include "runner/platform/Platform.h"

#include "runner/host/Platform_Tables.h"
#include "runner/script/Script.h"

namespace host {

namespace {

void StubAnswerZero(script::RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, int, script::RValue*) {
  script::RValueSetReal(&r_result, 0.0);
}
void AnswerMinusOne(script::RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, int, script::RValue*) {
  script::RValueSetReal(&r_result, -1.0);
}
void Windows8NotSupported(script::RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, int, script::RValue*) {
  platform::DebugConsole().Output("Windows8 functionality not supported\n");
  script::RValueSetReal(&r_result, 0.0);
}
void UwpNotSupported(script::RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, int, script::RValue*) {
  platform::DebugConsole().Output("Windows UWP functionality not supported\n");
  script::RValueSetReal(&r_result, 0.0);
}

constexpr StubName kAfterVirtualKeyHide[] = {
    {"push_local_notification", 4}, {"push_get_first_local_notification", 1}, {"push_get_next_local_notification", 1},
    {"push_cancel_local_notification", 1}, {"push_get_application_badge_number", 0},
    {"push_set_application_badge_number", 1}, {"achievement_available", 0}, {"achievement_post_score", 2},
    {"achievement_post", 2}, {"achievement_increment", 2}, {"achievement_event", 1}, {"achievement_login", 0},
    {"achievement_logout", 0}, {"achievement_reset", 0}, {"achievement_show_achievements", 0},
    {"achievement_show", 2}, {"achievement_show_leaderboards", 0}, {"achievement_load_friends", 0},
    {"achievement_load_leaderboard", 4}, {"achievement_get_pic", 1}, {"achievement_get_info", 1},
    {"achievement_load_progress", 0}, {"achievement_send_challenge", 5}, {"achievement_get_challenges", 0},
    {"achievement_show_challenge_notifications", 3},
};
constexpr StubName kAfterUrlGetDomain[] = {
    {"clickable_add", 6}, {"clickable_add_ext", 8}, {"clickable_change", 4}, {"clickable_change_ext", 5},
    {"clickable_delete", 1}, {"clickable_exists", 1}, {"clickable_set_style", 2},
};
constexpr StubName kAfterDisplaySetGuiMaximize[] = {
    {"achievement_login_status", 0},
};
constexpr StubName kAfterAnalyticsEventExt[] = {
    {"winphone_tile_title", 1}, {"winphone_tile_count", 1}, {"winphone_tile_back_title", 1},
    {"winphone_tile_back_content", 1}, {"winphone_tile_back_content_wide", 1}, {"winphone_tile_front_image", 1},
    {"winphone_tile_front_image_small", 1}, {"winphone_tile_front_image_wide", 1}, {"winphone_tile_back_image", 1},
    {"winphone_tile_back_image_wide", 1}, {"winphone_tile_background_color", 1},
    {"winphone_tile_background_colour", 1}, {"winphone_tile_icon_image", 1}, {"winphone_tile_small_icon_image", 1},
    {"winphone_tile_wide_content", 2}, {"winphone_tile_cycle_images", -1},
    {"winphone_tile_small_background_image", 1},
};
constexpr StubName kAfterApplicationSurfaceIsEnabled[] = {
    {"extension_stubfunc_real", 0},
};
constexpr StubName kAfterExtensionStubfuncString[] = {
    {"ps4_share_screenshot_enable", 1}, {"ps4_share_video_enable", 1}, {"ps4_touchpad_mouse_enable", 1},
    {"xboxone_get_user_count", 0}, {"xboxone_get_user", 1}, {"xboxone_get_activating_user", 1},
    {"xboxone_user_is_active", 1}, {"xboxone_user_is_guest", 1}, {"xboxone_user_is_signed_in", 1},
    {"xboxone_user_is_remote", 1}, {"xboxone_gamedisplayname_for_user", 1}, {"xboxone_appdisplayname_for_user", 1},
    {"xboxone_classic_gamertag_for_user", 1}, {"xboxone_modern_gamertag_for_user", 1},
    {"xboxone_modern_gamertag_suffix_for_user", 1}, {"xboxone_unique_modern_gamertag_for_user", 1},
    {"xboxone_user_id_for_user", 1}, {"xboxone_agegroup_for_user", 1}, {"xboxone_gamerscore_for_user", 1},
    {"xboxone_reputation_for_user", 1}, {"xboxone_user_for_pad", 1}, {"xboxone_pad_count_for_user", 1},
    {"xboxone_pad_for_user", 2}, {"xboxone_sponsor_for_user", 2}, {"xboxone_show_account_picker", 2},
    {"xboxone_sprite_add_from_gamerpicture", 4}, {"xboxone_show_profile_card_for_user", 2},
    {"xboxone_verify_string_async", 2}, {"xboxone_find_controller_for_user", 1},
    {"xboxone_generate_player_session_id", 0}, {"xboxone_set_savedata_user", 1}, {"xboxone_get_savedata_user", 0},
    {"xboxone_get_file_error", 0}, {"xboxone_set_savedata_uwp_compatibility", 0}, {"xboxone_was_terminated", 0},
    {"xboxone_is_suspending", 0}, {"xboxone_is_constrained", 0}, {"xboxone_suspend", 0}, {"xboxone_show_help", 1},
    {"xboxone_check_privilege", 3}, {"xboxone_fire_event", -1}, {"xboxone_get_stats_for_user", -1},
    {"xboxone_stats_setup", 2}, {"xboxone_stats_set_stat_real", 3}, {"xboxone_stats_set_stat_int", 3},
    {"xboxone_stats_set_stat_string", 3}, {"xboxone_stats_delete_stat", 2}, {"xboxone_stats_get_stat", 2},
    {"xboxone_stats_get_stat_names", 1}, {"xboxone_stats_add_user", 1}, {"xboxone_stats_remove_user", 1},
    {"xboxone_stats_flush_user", 2}, {"xboxone_stats_get_leaderboard", 6},
    {"xboxone_stats_get_social_leaderboard", 7}, {"xboxone_achievements_set_progress", 3},
    {"xboxone_get_achievement", 2}, {"xboxseriesxs_set_high_frame_rate", 1}, {"xboxseriesxs_get_high_frame_rate", 0},
    {"xboxseriesxs_supports_high_frame_rate", 0}, {"xboxone_streaming_is_enabled", 0},
    {"xboxone_streaming_set_show_controls", 1}, {"xboxone_streaming_get_show_controls", 0},
    {"xboxone_streaming_get_info", 0}, {"xboxone_set_rich_presence", 3}, {"xboxone_update_recent_players", 2},
    {"xboxone_matchmaking_create", 4}, {"xboxone_matchmaking_find", 3}, {"xboxone_matchmaking_start", 1},
    {"xboxone_matchmaking_stop", 1}, {"xboxone_matchmaking_session_get_users", 1},
    {"xboxone_matchmaking_session_leave", 1}, {"xboxone_matchmaking_send_invites", 3},
    {"xboxone_matchmaking_set_joinable_session", 2}, {"xboxone_matchmaking_join_invite", 4},
    {"xboxone_matchmaking_join_session", 3}, {"xboxone_matchmaking_set_find_timeout", 1},
    {"xboxone_chat_add_user_to_channel", 2}, {"xboxone_chat_remove_user_from_channel", 2},
    {"xboxone_chat_set_muted", 2}, {"xboxone_chat_get_muted", 1}, {"xboxone_chat_add_user", 1},
    {"xboxone_chat_remove_user", 1}, {"xboxone_chat_set_communication_relationship", 3},
    {"xboxone_set_service_configuration_id", 1}, {"xboxone_read_player_leaderboard", 4},
    {"xboxlive_get_user_count", 0}, {"xboxlive_get_user", 1}, {"xboxlive_get_activating_user", 1},
    {"xboxlive_user_is_active", 1}, {"xboxlive_user_is_guest", 1}, {"xboxlive_user_is_signed_in", 1},
    {"xboxlive_user_is_signing_in", 1}, {"xboxlive_user_is_remote", 1}, {"xboxlive_gamedisplayname_for_user", 1},
    {"xboxlive_appdisplayname_for_user", 1}, {"xboxlive_gamertag_for_user", -1}, {"xboxlive_user_id_for_user", 1},
    {"xboxlive_agegroup_for_user", 1}, {"xboxlive_gamerscore_for_user", 1}, {"xboxlive_reputation_for_user", 1},
    {"xboxlive_user_for_pad", 1}, {"xboxlive_pad_count_for_user", 1}, {"xboxlive_pad_for_user", 2},
    {"xboxlive_sponsor_for_user", 2}, {"xboxlive_show_account_picker", 2},
    {"xboxlive_sprite_add_from_gamerpicture", 4}, {"xboxlive_show_profile_card_for_user", 2},
    {"xboxlive_verify_string_async", 2}, {"xboxlive_get_token_and_signature", -1},
    {"xboxlive_generate_player_session_id", 0}, {"xboxlive_read_player_leaderboard", 4},
    {"xboxlive_achievement_show_achievements", 0}, {"xboxlive_achievement_load_friends", 0},
    {"xboxlive_achievement_load_leaderboard", 4}, {"xboxlive_set_savedata_user", 1},
    {"xboxlive_get_savedata_user", 0}, {"xboxlive_get_file_error", 0}, {"uwp_was_terminated", 0},
    {"uwp_is_suspending", 0}, {"uwp_is_constrained", 0}, {"uwp_suspend", 0}, {"uwp_show_help", 1},
    {"uwp_check_privilege", 3}, {"xboxlive_fire_event", -1}, {"xboxlive_get_stats_for_user", -1},
    {"xboxlive_stats_setup", 2}, {"xboxlive_stats_set_stat_real", 3}, {"xboxlive_stats_set_stat_int", 3},
    {"xboxlive_stats_set_stat_string", 3}, {"xboxlive_stats_delete_stat", 2}, {"xboxlive_stats_get_stat", 2},
    {"xboxlive_stats_get_stat_names", 1}, {"xboxlive_stats_add_user", 1}, {"xboxlive_stats_remove_user", 1},
    {"xboxlive_stats_flush_user", 2}, {"xboxlive_stats_get_leaderboard", 6},
    {"xboxlive_stats_get_social_leaderboard", 7}, {"xboxlive_achievements_set_progress", 3},
    {"xboxlive_set_rich_presence", 3}, {"xboxlive_matchmaking_create", -1}, {"xboxlive_matchmaking_find", -1},
    {"xboxlive_matchmaking_start", 1}, {"xboxlive_matchmaking_stop", 1},
    {"xboxlive_matchmaking_session_get_users", 1}, {"xboxlive_matchmaking_session_leave", 1},
    {"xboxlive_matchmaking_send_invites", 3}, {"xboxlive_matchmaking_set_joinable_session", 2},
    {"xboxlive_matchmaking_join_invite", 4}, {"xboxlive_matchmaking_join_session", 3},
    {"xboxlive_matchmaking_set_find_timeout", 1}, {"xboxlive_chat_add_user_to_channel", 2},
    {"xboxlive_chat_remove_user_from_channel", 2}, {"xboxlive_chat_set_muted", 2}, {"xboxlive_chat_get_muted", 1},
    {"xboxlive_chat_add_user", 1}, {"xboxlive_chat_remove_user", 1},
    {"xboxlive_chat_set_communication_relationship", 3}, {"xboxlive_set_service_configuration_id", 1},
    {"psn_save_data_backup", 2}, {"psn_get_leaderboard_score_range", 4}, {"psn_default_user_name", 0},
    {"psn_name_for_pad", 1}, {"psn_age_level_for_pad", 1}, {"psn_account_id_for_pad", 1}, {"psn_unlock_trophy", 2},
    {"psn_get_trophy_unlock_state", 1}, {"psn_init_np_libs", 3}, {"psn_exit_np_libs", 0},
    {"psn_get_leaderboard_score", 2}, {"psn_post_leaderboard_score", 3}, {"psn_post_leaderboard_score_comment", 4},
    {"psn_check_np_availability", 2}, {"psn_tick_error_dialog", 0}, {"psn_get_friends_scores", 4},
    {"psn_name_for_user", 1}, {"psn_default_user", 0}, {"psn_user_for_pad", 1},
    {"matchmaking_reset_create_params", 0}, {"matchmaking_add_create_param", 2}, {"matchmaking_session_create", 2},
    {"matchmaking_session_get_users", 1}, {"matchmaking_session_get_owner", 1}, {"matchmaking_session_set_closed", 1},
    {"matchmaking_session_set_open", 1}, {"matchmaking_session_set_hidden", 1}, {"matchmaking_reset_find_params", 0},
    {"matchmaking_add_find_param", 3}, {"matchmaking_session_find", 0}, {"matchmaking_session_join", 1},
    {"matchmaking_session_leave", 1}, {"matchmaking_session_update", 1}, {"matchmaking_start", 2},
    {"matchmaking_stop", 0}, {"matchmaking_session_invite_start", 1}, {"matchmaking_send_invites_no_ui", 4},
    {"matchmaking_send_invites", 3}, {"matchmaking_tick_invites", 0}, {"matchmaking_join_invite", 1},
    {"psn_matchmaking_create_game_session", 0}, {"psn_set_content_restriction", 1}, {"psn_load_modules", 0},
    {"psn_get_avatar_url", 1}, {"psn_get_tus_data", 2}, {"psn_set_tus_data", 4}, {"psn_get_tus_variable", 2},
    {"psn_set_tus_variable", 3}, {"psn_delete_tus_data", 2}, {"psn_content_restriction_add", 2},
    {"psn_mask_profanity", 1}, {"psn_tick", 0}, {"psn_init_trophy", 1}, {"psn_init_leaderboard", 1},
    {"psn_np_status", 1}, {"psn_show_error_dialog", 1}, {"kpc_start_movie_recording", 4},
    {"kpc_stop_movie_recording", 1}, {"kpc_pause_movie_recording", 0}, {"kpc_resume_movie_recording", 0},
};
constexpr StubName kAfterDebugInputPlayback[] = {
    {"ps4_gamepad_reset_color", 1}, {"ps4_gamepad_reset_colour", 1}, {"psn_webapi_request", 0},
    {"ps5_share_features_enable", 1}, {"ps5_share_features_disable", 1}, {"ps5_gamepad_reset_color", 1},
    {"ps5_gamepad_reset_colour", 1}, {"ps5_gamepad_set_vibration_mode", 2}, {"ps5_gamepad_set_trigger_effect_off", 2},
    {"ps5_gamepad_set_trigger_effect_feedback", 3}, {"ps5_gamepad_set_trigger_effect_weapon", 5},
    {"ps5_gamepad_set_trigger_effect_vibration", 5}, {"ps5_gamepad_get_trigger_effect_state", 2},
    {"ps5_set_high_frame_rate", 1}, {"ps5_get_game_presets", 1}, {"psn_account_id_for_pad", 1},
    {"psn_communication_restriction_status", 1}, {"psn_post_uds_event", 3}, {"psn_set_notice_screen_skip_flag", 0},
    {"psn_disable_notice_screen_skip_flag_auto_set", 0}, {"psn_notice_screen_skip_flag", 0},
};
constexpr StubName kAfterVideoGetVolume[] = {
    {"switch_get_operation_mode", 0}, {"switch_get_performance_mode", 0}, {"switch_set_performance_config", 2},
    {"switch_set_cpu_boost_mode", 1}, {"switch_get_performance_config", 1},
    {"switch_language_get_desired_language", 0}, {"switch_set_local_network_mode", 1},
    {"switch_controller_vibration_permitted", 0}, {"switch_controller_show_strap_guide", 0},
    {"switch_controller_support_show", 0}, {"switch_controller_support_set_defaults", 0},
    {"switch_controller_support_set_all", 8}, {"switch_controller_support_set_identification_color", 2},
    {"switch_controller_support_set_identification_colour", 2},
    {"switch_controller_support_set_show_explain_text", 1},
    {"switch_controller_support_set_show_identification_colors", 1},
    {"switch_controller_support_set_show_identification_colours", 1},
    {"switch_controller_support_set_left_justify", 1}, {"switch_controller_support_set_permit_joycon_dual", 1},
    {"switch_controller_support_set_singleplayer_only", 1}, {"switch_controller_support_set_maintain_connections", 1},
    {"switch_controller_support_set_player_min", 1}, {"switch_controller_support_set_player_max", 1},
    {"switch_controller_support_set_explain_text", 2}, {"switch_controller_support_get_player_count", 0},
    {"switch_controller_support_get_selected_id", 0}, {"switch_controller_joycon_set_holdtype", 1},
    {"switch_controller_joycon_get_holdtype", 0}, {"switch_controller_joycon_left_connected", 1},
    {"switch_controller_joycon_right_connected", 1}, {"switch_controller_set_supported_styles", 1},
    {"switch_controller_get_supported_styles", 0}, {"switch_controller_set_handheld_activation_mode", 1},
    {"switch_controller_get_handheld_activation_mode", 0}, {"switch_controller_vibrate_hd", 6},
    {"switch_controller_acceleration", -1}, {"switch_controller_angular_velocity", -1},
    {"switch_controller_direction", -1}, {"switch_controller_angle", -1}, {"switch_controller_is_at_rest", -1},
    {"switch_controller_get_sixaxis_handle_count", 1}, {"switch_controller_set_gyro_zero_drift_mode", 2},
    {"switch_controller_get_gyro_zero_drift_mode", 3}, {"switch_controller_is_sensor_fusion_enabled", 2},
    {"switch_controller_enable_sensor_fusion", 3}, {"switch_controller_set_sensor_fusion_params", 4},
    {"switch_controller_get_sensor_fusion_params", 2}, {"switch_controller_reset_sensor_fusion_params", 2},
    {"switch_screenshot_disable", 0}, {"switch_screenshot_enable", 0}, {"switch_screenshot_set_orientation", 1},
    {"switch_recording_enable", 0}, {"switch_recording_disable", 0}, {"switch_save_data_mount", 1},
    {"switch_save_data_commit", 0}, {"switch_save_data_unmount", 0}, {"switch_theme_set", 1},
    {"switch_add_ssl_certificate", 2}, {"switch_set_net_autoconnect", 1}, {"switch_accounts_get_accounts", 0},
    {"switch_accounts_get_nickname", 1}, {"switch_accounts_get_handle", 1},
    {"switch_accounts_open_preselected_user", 0}, {"switch_accounts_open_user", 1}, {"switch_accounts_close_user", 1},
    {"switch_accounts_login_user", 1}, {"switch_accounts_is_user_open", 1}, {"switch_accounts_is_user_online", 1},
    {"switch_accounts_select_account", -1}, {"switch_accounts_get_online_token", 1},
    {"switch_accounts_network_service_available", 1}, {"switch_irsensor_get_mode", 1},
    {"switch_irsensor_set_mode", 2}, {"switch_accounts_get_netid", 1}, {"switch_irsensor_common_config_set_all", 5},
    {"switch_irsensor_common_config_set_exposure_time", 2}, {"switch_irsensor_common_config_set_light_target", 2},
    {"switch_irsensor_common_config_set_gain", 2}, {"switch_irsensor_common_config_is_negative_image_used", 2},
    {"switch_irsensor_cluster_config_set_defaults", 1}, {"switch_irsensor_cluster_config_set_window_of_interest", 5},
    {"switch_irsensor_cluster_config_set_object_pixel_count_min", 2},
    {"switch_irsensor_cluster_config_set_object_pixel_count_max", 2},
    {"switch_irsensor_cluster_config_set_object_intensity_min", 2},
    {"switch_irsensor_cluster_config_set_external_light_filtering", 2},
    {"switch_irsensor_cluster_create_state_buffer", 1}, {"switch_irsensor_moment_config_set_defaults", 1},
    {"switch_irsensor_moment_config_set_window_of_interest", 5}, {"switch_irsensor_moment_config_set_preprocess", 2},
    {"switch_irsensor_moment_config_set_preprocess_intensity_threshold", 2},
    {"switch_irsensor_moment_create_state_buffer", 1}, {"switch_irsensor_image_config_set_defaults", 1},
    {"switch_irsensor_image_config_set_format", 2}, {"switch_irsensor_image_config_set_orig_format", 2},
    {"switch_irsensor_image_config_set_trimming_format", 2}, {"switch_irsensor_image_config_set_trimming_start", 3},
    {"switch_irsensor_image_config_set_external_light_filtering", 2},
    {"switch_irsensor_image_create_state_buffers", 1}, {"switch_irsensor_hand_config_set_mode", 2},
    {"switch_irsensor_hand_create_state_buffers", 1}, {"switch_bnvib_load", 1}, {"switch_bnvib_unload", 1},
    {"switch_bnvib_get_value", 2}, {"switch_bnvib_is_looping", 1}, {"switch_bnvib_get_loop_end_position", 1},
    {"switch_bnvib_get_loop_interval", 1}, {"switch_bnvib_get_loop_start_position", 1},
    {"switch_bnvib_get_length", 1}, {"switch_bnvib_get_sampling_rate", 1}, {"switch_matchmaking_start", 1},
    {"switch_matchmaking_stop", 1}, {"switch_matchmaking_session_create", 7}, {"switch_matchmaking_session_leave", 2},
    {"switch_matchmaking_session_find", 3}, {"switch_matchmaking_session_join", 2},
    {"switch_matchmaking_session_autojoin", 7}, {"switch_matchmaking_session_close_participation", 2},
    {"switch_matchmaking_session_open_participation", 2}, {"switch_matchmaking_session_update_description", 3},
    {"switch_gameserver_login_user", 3}, {"switch_gameserver_logout_user", 1},
    {"switch_controller_get_default_joycon_assignment", 0}, {"switch_controller_set_default_joycon_assignment", 1},
    {"switch_controller_start_lr_assignment", 0}, {"switch_controller_stop_lr_assignment", 0},
    {"switch_leaderboard_get_scores", -1}, {"switch_leaderboard_post_score", 3},
    {"switch_leaderboard_post_common_data", -1}, {"switch_npln_login_prearranged_user", 3},
    {"switch_npln_leaderboard_set_user_data", -1}, {"switch_npln_leaderboard_get_user_data", 1},
    {"switch_npln_leaderboard_set_score", -1}, {"switch_npln_leaderboard_delete_score", 2},
    {"switch_npln_leaderboard_get_scores_range", 6}, {"switch_npln_leaderboard_get_scores_near", 5},
    {"switch_npln_leaderboard_get_scores_near_user", 6}, {"switch_npln_leaderboard_get_scores_of_users", 5},
    {"switch_npln_session_create", -1}, {"switch_npln_session_join", -1}, {"switch_npln_session_join_alias", -1},
    {"switch_npln_session_find", -1}, {"switch_npln_session_matchmake", -1}, {"switch_npln_session_destroy", 1},
    {"switch_npln_session_update", 2}, {"switch_npln_session_create_alias", 1}, {"switch_npln_session_send_data", 3},
    {"switch_npln_session_send_reliable", 3}, {"switch_npln_session_stream_open", 2},
    {"switch_npln_session_stream_send", 3}, {"switch_npln_session_stream_close", 2}, {"switch_error_show_os_code", 1},
    {"switch_error_get_os_code_info", 1}, {"switch_error_begin", 0}, {"switch_error_end", 0},
    {"switch_error_set_application_code", 1}, {"switch_error_set_dialog_message", 1},
    {"switch_error_set_fullscreen_message", 1}, {"switch_error_set_language_code", 1},
    {"switch_free_communication_start", 1}, {"switch_free_communication_end", 0},
    {"switch_free_communication_available", 0}, {"switch_check_profanity", 1}, {"switch_mask_profanity", 1},
};
constexpr StubName kWindows8[] = {
    {"win8_livetile_tile_notification", 4}, {"win8_livetile_tile_clear", 0}, {"win8_livetile_badge_notification", 1},
    {"win8_livetile_badge_clear", 0}, {"win8_livetile_queue_enable", 1}, {"win8_appbar_enable", 1},
    {"win8_appbar_add_element", 6}, {"win8_appbar_remove_element", 1}, {"win8_share_image", 3},
    {"win8_share_screenshot", 2}, {"win8_share_file", 3}, {"win8_share_url", 3}, {"win8_share_text", 3},
    {"win8_settingscharm_add_entry", 2}, {"win8_settingscharm_add_html_entry", 3},
    {"win8_settingscharm_add_xaml_entry", 4}, {"win8_settingscharm_set_xaml_property", 4},
    {"win8_settingscharm_get_xaml_property", 3}, {"win8_settingscharm_remove_entry", 1}, {"win8_search_enable", 1},
    {"win8_search_disable", 0}, {"win8_search_add_suggestions", 1}, {"win8_device_touchscreen_available", 0},
    {"win8_secondarytile_pin", 8}, {"win8_secondarytile_delete", 1}, {"win8_secondarytile_badge_notification", 2},
    {"win8_livetile_notification_begin", 1}, {"win8_livetile_notification_secondary_begin", 2},
    {"win8_livetile_notification_expiry", 1}, {"win8_livetile_notification_tag", 1},
    {"win8_livetile_notification_text_add", 1}, {"win8_livetile_notification_image_add", 1},
    {"win8_livetile_notification_end", 0},
};
constexpr StubName kUwp[] = {
    {"uwp_livetile_tile_clear", 0}, {"uwp_livetile_badge_notification", 1}, {"uwp_livetile_badge_clear", 0},
    {"uwp_livetile_queue_enable", 1}, {"uwp_secondarytile_pin", 8}, {"uwp_secondarytile_delete", 1},
    {"uwp_secondarytile_badge_notification", 2}, {"uwp_secondarytile_tile_clear", 1},
    {"uwp_secondarytile_badge_clear", 1}, {"uwp_livetile_notification_begin", 1},
    {"uwp_livetile_notification_secondary_begin", 2}, {"uwp_livetile_notification_expiry", 1},
    {"uwp_livetile_notification_tag", 1}, {"uwp_livetile_notification_text_add", 1},
    {"uwp_livetile_notification_image_add", 1}, {"uwp_livetile_notification_end", 0},
    {"uwp_livetile_notification_template_add", 1}, {"uwp_appbar_enable", 1}, {"uwp_appbar_add_element", 7},
    {"uwp_appbar_remove_element", 1}, {"uwp_device_touchscreen_available", 0},
};

}  // namespace

std::span<const StubGroup> OtherPlatformStubGroups() {
  static constexpr StubGroup kGroups[] = {
      {"virtual_key_hide", StubAnswerZero, kAfterVirtualKeyHide},
      {"url_get_domain", StubAnswerZero, kAfterUrlGetDomain},
      {"display_set_gui_maximize", StubAnswerZero, kAfterDisplaySetGuiMaximize},
      {"analytics_event_ext", StubAnswerZero, kAfterAnalyticsEventExt},
      {"application_surface_is_enabled", StubAnswerZero, kAfterApplicationSurfaceIsEnabled},
      {"extension_stubfunc_string", AnswerMinusOne, kAfterExtensionStubfuncString},
      {"debug_input_playback", AnswerMinusOne, kAfterDebugInputPlayback},
      {"video_get_volume", AnswerMinusOne, kAfterVideoGetVolume},
  };
  return kGroups;
}

void RegisterUnsupportedPlatformBuiltins() {
  for (const StubName& row : kWindows8) script::RegisterBuiltinFunction(row.name, Windows8NotSupported, row.argument_count);
  for (const StubName& row : kUwp) script::RegisterBuiltinFunction(row.name, UwpNotSupported, row.argument_count);
}

}  // namespace host
