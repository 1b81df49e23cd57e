<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Kanorive</name>
    <message>
        <source>Search</source>
        <translation>検索</translation>
    </message>
    <message>
        <source>Unknown command &quot;%1&quot;; the commands are search, episodes, record, check, live and serve (see --help)</source>
        <translation>「%1」というコマンドはありません。コマンドは search、episodes、record、check、live、serve です（--help を参照）</translation>
    </message>
</context>
</TS>
