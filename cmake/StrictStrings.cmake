# Qt-facing code says how every text is encoded (u"..."_s, QStringLiteral, QLatin1StringView,
# QString::fromUtf8): no silent conversion between QString, char* and QByteArray, and no URL
# made from a string without saying how it is read.
function(bourselle_strict_strings)
  foreach(target IN LISTS ARGN)
    target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII
      QT_NO_CAST_FROM_BYTEARRAY QT_NO_URL_CAST_FROM_STRING)
  endforeach()
endfunction()
