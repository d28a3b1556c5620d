target_sources(sorvane_test_support PRIVATE
    fake_package_info.cpp
    fake_plugin.cpp
    fake_rest_server.cpp
    in_memory_preferences.cpp
    in_memory_secure_store.cpp
    notification_recorder.cpp
    scripted_dialogs.cpp
    test_engine.cpp
    url_launcher_recorder.cpp
    virtual_clock_fixture.cpp
)
