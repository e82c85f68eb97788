quorvel_test(delivery_alerts_test SOURCES AlertsTest.cpp LIBS quorvel_delivery)
quorvel_test(delivery_webhook_sender_test SOURCES WebhookSenderTest.cpp
             LIBS quorvel_delivery quorvel_test_loopback)
