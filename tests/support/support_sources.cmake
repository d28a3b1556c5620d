target_sources(sorvane_test_support PRIVATE
    support_anchor.cpp
    fake_rest_server.cpp
)
