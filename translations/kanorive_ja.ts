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
    <message>
        <source>&quot;%1&quot; is not a valid ISO 8601 date and time: %2</source>
        <translation>「%1」は ISO 8601 の日時として正しくありません: %2</translation>
    </message>
    <message>
        <source>expected %1 digits for the %2 at position %3</source>
        <translation>%3 文字目に%2の数字が %1 桁必要です</translation>
    </message>
    <message>
        <source>expected a digit after the decimal sign at position %1</source>
        <translation>%1 文字目の小数点の後に数字が必要です</translation>
    </message>
    <message>
        <source>year</source>
        <translation>年</translation>
    </message>
    <message>
        <source>month</source>
        <translation>月</translation>
    </message>
    <message>
        <source>expected &quot;-&quot; before the day at position %1</source>
        <translation>%1 文字目の日の前に「-」が必要です</translation>
    </message>
    <message>
        <source>day</source>
        <translation>日</translation>
    </message>
    <message>
        <source>month %1 does not exist</source>
        <translation>%1 月はありません</translation>
    </message>
    <message>
        <source>day %1 does not exist in month %2 of %3</source>
        <translation>%3 年 %2 月に %1 日はありません</translation>
    </message>
    <message>
        <source>expected &quot;T&quot; before the time at position %1</source>
        <translation>%1 文字目の時刻の前に「T」が必要です</translation>
    </message>
    <message>
        <source>hour</source>
        <translation>時</translation>
    </message>
    <message>
        <source>minute</source>
        <translation>分</translation>
    </message>
    <message>
        <source>second</source>
        <translation>秒</translation>
    </message>
    <message>
        <source>the time of day is out of range</source>
        <translation>時刻が範囲外です</translation>
    </message>
    <message>
        <source>zone&apos;s hours</source>
        <translation>時差の時</translation>
    </message>
    <message>
        <source>zone&apos;s minutes</source>
        <translation>時差の分</translation>
    </message>
    <message>
        <source>the zone offset is out of range</source>
        <translation>時差が範囲外です</translation>
    </message>
    <message>
        <source>unexpected text at position %1</source>
        <translation>%1 文字目に余分な文字があります</translation>
    </message>
    <message>
        <source>The time from &quot;%1&quot; to &quot;%2&quot; is too long for a programme</source>
        <translation>「%1」から「%2」までは番組として長すぎます</translation>
    </message>
    <message>
        <source>The host %1 could not be found. Check the network connection.</source>
        <translation>ホスト %1 が見つかりません。ネットワーク接続を確認してください。</translation>
    </message>
    <message>
        <source>%1 could not be reached. Check the network connection, or try again later.</source>
        <translation>%1 に接続できません。ネットワーク接続を確認するか、しばらくしてからもう一度お試しください。</translation>
    </message>
    <message>
        <source>The certificate of %1 is not trusted. Check the computer&apos;s date and its certificate store (or KANORIVE_CA_FILE).</source>
        <translation>%1 の証明書を信頼できません。コンピューターの日付と証明書ストア（または KANORIVE_CA_FILE）を確認してください。</translation>
    </message>
    <message>
        <source>A secure connection to %1 could not be made. Try again later.</source>
        <translation>%1 と安全に接続できませんでした。しばらくしてからもう一度お試しください。</translation>
    </message>
    <message>
        <source>%1 did not answer in time. Check the network connection, or try again later.</source>
        <translation>%1 から時間内に応答がありません。ネットワーク接続を確認するか、しばらくしてからもう一度お試しください。</translation>
    </message>
    <message>
        <source>%1 sent far more than a catalogue page holds, so it was not read. Try again later.</source>
        <translation>%1 から番組情報のページとしては大きすぎるデータが届いたため、読み込みませんでした。しばらくしてからもう一度お試しください。</translation>
    </message>
    <message>
        <source>%1 has no such catalogue page: the programme may no longer be offered. Search again for what is on offer now.</source>
        <translation>%1 にその番組情報のページはありません。配信が終了した可能性があります。もう一度検索して、いま配信中の番組を探してください。</translation>
    </message>
    <message>
        <source>%1 refused the request. The service may not be offered where this computer is.</source>
        <translation>%1 に要求を拒否されました。このコンピューターのある地域ではサービスが提供されていない可能性があります。</translation>
    </message>
    <message>
        <source>%1 has a problem of its own. Try again later.</source>
        <translation>%1 側で問題が起きています。しばらくしてからもう一度お試しください。</translation>
    </message>
    <message>
        <source>The server</source>
        <translation>サーバー</translation>
    </message>
    <message>
        <source>%1 answered with something that is not a catalogue page (perhaps a notice page). Try again later.</source>
        <translation>%1 から番組情報ではない応答がありました（お知らせのページかもしれません）。しばらくしてからもう一度お試しください。</translation>
    </message>
    <message>
        <source>Kanorive is not completely installed. Install it again.</source>
        <translation>Kanorive が正しくインストールされていません。インストールし直してください。</translation>
    </message>
    <message>
        <source>The answer was not readable text, so it is not a catalogue page. Try again later.</source>
        <translation>応答が読み取れるテキストではないため、番組情報のページではありません。しばらくしてからもう一度お試しください。</translation>
    </message>
    <message>
        <source>error %1</source>
        <translation>エラー %1</translation>
    </message>
    <message>
        <source>No regular expression given: the keyword is empty</source>
        <translation>正規表現がありません: キーワードが空です</translation>
    </message>
    <message>
        <source>Cannot compile the keyword: out of memory</source>
        <translation>キーワードをコンパイルできません: メモリが足りません</translation>
    </message>
    <message>
        <source>Error in the regular expression &quot;%1&quot; at offset %2: %3</source>
        <translation>正規表現「%1」の位置 %2 にエラーがあります: %3</translation>
    </message>
    <message>
        <source>Cannot match the keyword: out of memory</source>
        <translation>キーワードを照合できません: メモリが足りません</translation>
    </message>
    <message>
        <source>Matching the regular expression &quot;%1&quot; failed: %2</source>
        <translation>正規表現「%1」の照合に失敗しました: %2</translation>
    </message>
    <message>
        <source>%1 is not a JSON object%2</source>
        <translation>%1が JSON オブジェクトではありません%2</translation>
    </message>
    <message>
        <source>the live radio configuration is not XML: %1</source>
        <translation>ライブ放送の設定が XML ではありません: %1</translation>
    </message>
    <message>
        <source>the live radio configuration is not readable XML: %1 (line %2)</source>
        <translation>ライブ放送の設定を XML として読み取れません: %1（%2 行目）</translation>
    </message>
    <message>
        <source>the live radio configuration lists no area with stations</source>
        <translation>ライブ放送の設定に放送局のある地域がありません</translation>
    </message>
    <message>
        <source>the now-on-air guide</source>
        <translation>放送中の番組情報</translation>
    </message>
    <message>
        <source>the day guide</source>
        <translation>一日の番組表</translation>
    </message>
    <message>
        <source>the day guide holds no list of programmes for %1</source>
        <translation>一日の番組表に %1 の番組一覧がありません</translation>
    </message>
    <message>
        <source>Recorded: %1</source>
        <translation>録音完了: %1</translation>
    </message>
    <message>
        <source>Not recorded: %1</source>
        <translation>録音できませんでした: %1</translation>
    </message>
    <message>
        <source>ffmpeg could not be started.</source>
        <translation>ffmpeg を起動できませんでした。</translation>
    </message>
    <message>
        <source>Recording failed: %1</source>
        <translation>録音失敗: %1</translation>
    </message>
    <message>
        <source>Recording &quot;%1&quot; was not made: ffmpeg could not be started.</source>
        <translation>「%1」は録音されませんでした: ffmpeg を起動できませんでした。</translation>
    </message>
    <message>
        <source>Recording &quot;%1&quot; failed: %2.</source>
        <translation>「%1」の録音に失敗しました: %2。</translation>
    </message>
    <message>
        <source>the recording was stopped as Kanorive ended</source>
        <translation>Kanorive の終了により録音を中止しました</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>開始</translation>
    </message>
    <message>
        <source>Kanorive is ending</source>
        <translation>Kanorive を終了しています</translation>
    </message>
    <message>
        <source>List index out of bounds (%1)</source>
        <translation>リストの位置が範囲外です (%1)</translation>
    </message>
    <message>
        <source>Corner reference out of bounds (%1)</source>
        <translation>コーナーの参照が範囲外です (%1)</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>モード</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>録音</translation>
    </message>
    <message>
        <source>AutoPlay</source>
        <translation>自動再生</translation>
    </message>
    <message>
        <source>Cannot open file &quot;%1&quot;. %2</source>
        <translation>ファイル「%1」を開けません。%2</translation>
    </message>
    <message>
        <source>Cannot read file &quot;%1&quot;. %2</source>
        <translation>ファイル「%1」を読み込めません。%2</translation>
    </message>
    <message>
        <source>Not a regular file.</source>
        <translation>通常のファイルではありません。</translation>
    </message>
    <message>
        <source>The file is larger than %1 bytes.</source>
        <translation>ファイルが %1 バイトを超えています。</translation>
    </message>
    <message>
        <source>No mapping for the Unicode character exists in the target multi-byte code page: &quot;%1&quot; is not UTF-8 text.</source>
        <translation>ターゲットのマルチバイト コード ページにユニコード文字のマッピングが存在しません: 「%1」は UTF-8 のテキストではありません。</translation>
    </message>
    <message>
        <source>Invalid class typecast: %1 is not text</source>
        <translation>無効な型変換です: %1 はテキストではありません</translation>
    </message>
    <message>
        <source>Invalid class typecast: %1 is not an integer</source>
        <translation>無効な型変換です: %1 は整数ではありません</translation>
    </message>
    <message>
        <source>the integer</source>
        <translation>整数</translation>
    </message>
    <message>
        <source>the number</source>
        <translation>数値</translation>
    </message>
    <message>
        <source>the Boolean</source>
        <translation>真偽値</translation>
    </message>
    <message>
        <source>the string</source>
        <translation>文字列</translation>
    </message>
    <message>
        <source>%1 of &quot;%2&quot;</source>
        <translation>「%2」の%1</translation>
    </message>
    <message>
        <source>The text is too large to read. Path &apos;&apos;, line 1, position 1.</source>
        <translation>テキストが大きすぎて読み込めません。パス &apos;&apos;、1 行目、1 文字目。</translation>
    </message>
    <message>
        <source> (found %1)</source>
        <translation>（%1 があります）</translation>
    </message>
    <message>
        <source>%1. Path &apos;%2&apos;, line 1, position %3.</source>
        <translation>%1。パス &apos;%2&apos;、1 行目、%3 文字目。</translation>
    </message>
    <message>
        <source>the end of the text</source>
        <translation>テキストの末尾</translation>
    </message>
    <message>
        <source>Invalid value</source>
        <translation>値が不正です</translation>
    </message>
    <message>
        <source>Unexpected content after the end of the document</source>
        <translation>ドキュメントの終わりの後に余分な内容があります</translation>
    </message>
    <message>
        <source>Expected a member name in double quotes</source>
        <translation>二重引用符で囲んだメンバー名が必要です</translation>
    </message>
    <message>
        <source>Expected &apos;:&apos; after a member name</source>
        <translation>メンバー名の後に &apos;:&apos; が必要です</translation>
    </message>
    <message>
        <source>Expected &apos;,&apos; or &apos;}&apos; after a member value</source>
        <translation>メンバーの値の後に &apos;,&apos; か &apos;}&apos; が必要です</translation>
    </message>
    <message>
        <source>Expected &apos;,&apos; or &apos;]&apos; after an array element</source>
        <translation>配列の要素の後に &apos;,&apos; か &apos;]&apos; が必要です</translation>
    </message>
    <message>
        <source>Unterminated string</source>
        <translation>文字列が閉じられていません</translation>
    </message>
    <message>
        <source>Invalid escape or control character in a string</source>
        <translation>文字列に不正なエスケープか制御文字があります</translation>
    </message>
    <message>
        <source>Invalid \u escape in a string</source>
        <translation>文字列に不正な \u エスケープがあります</translation>
    </message>
    <message>
        <source>Invalid surrogate pair in a string</source>
        <translation>文字列に不正なサロゲートペアがあります</translation>
    </message>
    <message>
        <source>Invalid encoding in a string</source>
        <translation>文字列のエンコーディングが不正です</translation>
    </message>
    <message>
        <source>Number too big</source>
        <translation>数値が大きすぎます</translation>
    </message>
    <message>
        <source>Missing digits after the decimal point</source>
        <translation>小数点の後に数字がありません</translation>
    </message>
    <message>
        <source>Missing digits in the exponent</source>
        <translation>指数部に数字がありません</translation>
    </message>
    <message>
        <source>Too many values in the document</source>
        <translation>ドキュメントの値が多すぎます</translation>
    </message>
    <message>
        <source>Syntax error</source>
        <translation>構文エラー</translation>
    </message>
    <message>
        <source>The answer is not valid UTF-8 (byte %1 of %2)</source>
        <translation>応答が正しい UTF-8 ではありません（%2 バイト中 %1 バイト目）</translation>
    </message>
    <message>
        <source>ffmpeg could not be started</source>
        <translation>ffmpeg を起動できませんでした</translation>
    </message>
    <message>
        <source>ffmpeg was ended by signal %1</source>
        <translation>ffmpeg がシグナル %1 で終了しました</translation>
    </message>
    <message>
        <source>ffmpeg ended with exit status %1</source>
        <translation>ffmpeg が終了ステータス %1 で終了しました</translation>
    </message>
    <message>
        <source>the recording cannot be read: %1</source>
        <translation>録音ファイルを読み込めません: %1</translation>
    </message>
    <message>
        <source>the recording is cut short</source>
        <translation>録音ファイルが途中で切れています</translation>
    </message>
    <message>
        <source>the recording has no index</source>
        <translation>録音ファイルにインデックスがありません</translation>
    </message>
    <message>
        <source>cannot make a file in &quot;%1&quot;: %2</source>
        <translation>「%1」にファイルを作成できません: %2</translation>
    </message>
    <message>
        <source>no space left on %1</source>
        <translation>%1 に空き容量がありません</translation>
    </message>
    <message>
        <source>no playable stream address</source>
        <translation>再生できるストリームのアドレスがありません</translation>
    </message>
    <message>
        <source>cannot rename the recording to &quot;%1&quot;: %2</source>
        <translation>録音ファイルの名前を「%1」に変更できません: %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; has no playable stream address.</source>
        <translation>「%1」には再生できるストリームのアドレスがありません。</translation>
    </message>
    <message>
        <source>encrypted segments (%1)</source>
        <translation>暗号化されたセグメント (%1)</translation>
    </message>
    <message>
        <source>segments as byte ranges</source>
        <translation>バイト範囲で指定されたセグメント</translation>
    </message>
    <message>
        <source>a discontinuity</source>
        <translation>不連続点</translation>
    </message>
    <message>
        <source>an initialisation section</source>
        <translation>初期化セクション</translation>
    </message>
    <message>
        <source>separate renditions</source>
        <translation>別々のレンディション</translation>
    </message>
    <message>
        <source>a playlist of both variants and segments</source>
        <translation>バリアントとセグメントの両方を含むプレイリスト</translation>
    </message>
    <message>
        <source>a master playlist without variants</source>
        <translation>バリアントのないマスタープレイリスト</translation>
    </message>
    <message>
        <source>a playlist without segments</source>
        <translation>セグメントのないプレイリスト</translation>
    </message>
    <message>
        <source>a playlist that is still growing (no #EXT-X-ENDLIST)</source>
        <translation>更新中のプレイリスト（#EXT-X-ENDLIST なし）</translation>
    </message>
    <message>
        <source>an address that is not http or https</source>
        <translation>http でも https でもないアドレス</translation>
    </message>
    <message>
        <source>more than %1 entries</source>
        <translation>%1 を超える項目</translation>
    </message>
    <message>
        <source>not an HLS playlist</source>
        <translation>HLS のプレイリストではない</translation>
    </message>
    <message>
        <source>the playlist is redirected</source>
        <translation>プレイリストがリダイレクトされている</translation>
    </message>
    <message>
        <source>a playlist larger than 8 MiB</source>
        <translation>8 MiB を超えるプレイリスト</translation>
    </message>
    <message>
        <source>master playlists nested too deep</source>
        <translation>マスタープレイリストの入れ子が深すぎる</translation>
    </message>
    <message>
        <source>segment %1 is redirected</source>
        <translation>セグメント %1 がリダイレクトされている</translation>
    </message>
    <message>
        <source>segment %1 of %2: %3</source>
        <translation>セグメント %1/%2: %3</translation>
    </message>
    <message>
        <source>cannot write the stream: %1</source>
        <translation>ストリームを書き込めません: %1</translation>
    </message>
    <message>
        <source>the day guide of %1 for %2</source>
        <translation>%1 の %2 の番組表</translation>
    </message>
    <message>
        <source>%1: the configuration gives no usable address</source>
        <translation>%1: 設定に使えるアドレスがありません</translation>
    </message>
    <message>
        <source>%1; going by what is on air now and next</source>
        <translation>%1。現在と次の番組の情報で続けます</translation>
    </message>
    <message>
        <source>There is no live radio area &quot;%1&quot;; the areas are %2</source>
        <translation>ライブ放送の地域「%1」はありません。地域は %2 です</translation>
    </message>
    <message>
        <source>the live radio configuration</source>
        <translation>ライブ放送の設定</translation>
    </message>
    <message>
        <source>the configuration gives no usable now-on-air address</source>
        <translation>設定に放送中の番組情報の使えるアドレスがありません</translation>
    </message>
    <message>
        <source>ffplay could not be started</source>
        <translation>ffplay を起動できませんでした</translation>
    </message>
    <message>
        <source>the stream of %1 broke off after %2 s; opening it again</source>
        <translation>%1 のストリームが %2 秒で途切れました。もう一度開きます</translation>
    </message>
    <message>
        <source>cannot make a file beside the recording</source>
        <translation>録音ファイルと同じ場所にファイルを作成できません</translation>
    </message>
    <message>
        <source>stopped after %1 s of %2 s</source>
        <translation>%2 秒中 %1 秒で中止しました</translation>
    </message>
    <message>
        <source>nothing came from the stream</source>
        <translation>ストリームから何も届きませんでした</translation>
    </message>
    <message>
        <source>truncated: %1 s of %2 s</source>
        <translation>途中まで: %2 秒中 %1 秒</translation>
    </message>
    <message>
        <source>%1 has no live station &quot;%2&quot;; its stations are %3</source>
        <translation>%1 にライブ放送の放送局「%2」はありません。放送局は %3 です</translation>
    </message>
    <message>
        <source>recorded, but not kept in the archive: %1</source>
        <translation>録音しましたが、録音済みの記録に残せませんでした: %1</translation>
    </message>
    <message>
        <source>recorded  %1</source>
        <translation>録音完了  %1</translation>
    </message>
    <message>
        <source>failed    %1: %2</source>
        <translation>失敗      %1: %2</translation>
    </message>
    <message>
        <source>no programme on %1 matches &quot;%2&quot; for the rest of today</source>
        <translation>今日これから %1 に「%2」に合う番組はありません</translation>
    </message>
    <message>
        <source>the guide does not say when the programme on air on %1 ends; use --for</source>
        <translation>%1 で放送中の番組の終了時刻が番組表にありません。--for を指定してください</translation>
    </message>
    <message>
        <source>skipped   %1: recorded before</source>
        <translation>スキップ  %1: 録音済み</translation>
    </message>
    <message>
        <source>waiting   %1 %2 %3 (recording from %4)</source>
        <translation>待機中    %1 %2 %3（%4 から録音）</translation>
    </message>
    <message>
        <source>the programme on air on %1 has ended</source>
        <translation>%1 で放送中だった番組は終了しました</translation>
    </message>
    <message>
        <source>not started  %1</source>
        <translation>開始せず     %1</translation>
    </message>
    <message>
        <source>%1; trying again in a minute</source>
        <translation>%1。1 分後にもう一度試します</translation>
    </message>
    <message>
        <source>booked    %1 %2 %3</source>
        <translation>予約      %1 %2 %3</translation>
    </message>
    <message>
        <source>skipped   %1: another kanorive-rec is recording it</source>
        <translation>スキップ  %1: 別の kanorive-rec が録音中</translation>
    </message>
    <message>
        <source>failed    %1: %2 recordings run already</source>
        <translation>失敗      %1: すでに %2 件の録音を実行中</translation>
    </message>
    <message>
        <source>recording %1 %2</source>
        <translation>録音中    %1 %2</translation>
    </message>
    <message>
        <source>watching  %1 (%2) for %3</source>
        <translation>監視中    %1（%2）: %3</translation>
    </message>
</context>
</TS>
