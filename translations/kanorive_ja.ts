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
    <message>
        <source>--listen takes ADDRESS:PORT such as 0.0.0.0:8123 or [::1]:8123, not &quot;%1&quot;</source>
        <translation>--listen には 0.0.0.0:8123 や [::1]:8123 のように ADDRESS:PORT を指定してください（「%1」は使えません）</translation>
    </message>
    <message>
        <source>--listen: &quot;%1&quot; is not an IPv6 address</source>
        <translation>--listen: 「%1」は IPv6 アドレスではありません</translation>
    </message>
    <message>
        <source>--listen: &quot;%1&quot; is not an IPv4 address (or an IPv6 one in brackets)</source>
        <translation>--listen: 「%1」は IPv4 アドレス（または角かっこで囲んだ IPv6 アドレス）ではありません</translation>
    </message>
    <message>
        <source>Cannot listen on %1:%2 (in use, or not an address of this machine)</source>
        <translation>%1:%2 で待ち受けできません（使用中か、このコンピューターのアドレスではありません）</translation>
    </message>
    <message>
        <source>The library folder &quot;%1&quot; does not exist</source>
        <translation>ライブラリのフォルダー「%1」がありません</translation>
    </message>
    <message>
        <source>Cannot read the token file &quot;%1&quot;: %2</source>
        <translation>トークンファイル「%1」を読み込めません: %2</translation>
    </message>
    <message>
        <source>The token file &quot;%1&quot; holds no token; remove it to have a new one made</source>
        <translation>トークンファイル「%1」にトークンがありません。削除すると新しく作られます</translation>
    </message>
    <message>
        <source>The token file &quot;%1&quot; can be read by others; remove it to have a new one made</source>
        <translation>トークンファイル「%1」を他のユーザーが読めます。削除すると新しく作られます</translation>
    </message>
    <message>
        <source>Cannot make the folder &quot;%1&quot; for the token</source>
        <translation>トークン用のフォルダー「%1」を作成できません</translation>
    </message>
    <message>
        <source>Cannot make the token file &quot;%1&quot;: %2</source>
        <translation>トークンファイル「%1」を作成できません: %2</translation>
    </message>
    <message>
        <source>Cannot write the token file &quot;%1&quot;</source>
        <translation>トークンファイル「%1」に書き込めません</translation>
    </message>
    <message>
        <source>Cannot make the archive&apos;s folder &quot;%1&quot;</source>
        <translation>録音済みの記録のフォルダー「%1」を作成できません</translation>
    </message>
    <message>
        <source>Cannot open the archive &quot;%1&quot;: %2</source>
        <translation>録音済みの記録「%1」を開けません: %2</translation>
    </message>
    <message>
        <source>The archive &quot;%1&quot; is not a regular file</source>
        <translation>録音済みの記録「%1」が通常のファイルではありません</translation>
    </message>
    <message>
        <source>Cannot read the archive &quot;%1&quot;: %2</source>
        <translation>録音済みの記録「%1」を読み込めません: %2</translation>
    </message>
    <message>
        <source>Cannot write to the archive &quot;%1&quot;: %2</source>
        <translation>録音済みの記録「%1」に書き込めません: %2</translation>
    </message>
    <message>
        <source>an object</source>
        <translation>オブジェクト</translation>
    </message>
    <message>
        <source>an array</source>
        <translation>配列</translation>
    </message>
    <message>
        <source>a number</source>
        <translation>数値</translation>
    </message>
    <message>
        <source>a number with a fraction</source>
        <translation>小数</translation>
    </message>
    <message>
        <source>text</source>
        <translation>テキスト</translation>
    </message>
    <message>
        <source>true or false</source>
        <translation>真偽値</translation>
    </message>
    <message>
        <source>null</source>
        <translation>null</translation>
    </message>
    <message>
        <source>nothing</source>
        <translation>値なし</translation>
    </message>
    <message>
        <source>not of the form [radio]vod;&lt;title&gt;;&lt;station&gt;,&lt;number&gt;;&lt;id&gt;;&lt;start&gt;_&lt;end&gt;: %1</source>
        <translation>[radio]vod;&lt;title&gt;;&lt;station&gt;,&lt;number&gt;;&lt;id&gt;;&lt;start&gt;_&lt;end&gt; の形ではありません: %1</translation>
    </message>
    <message>
        <source>its start and end give no programme length: %1</source>
        <translation>開始と終了から番組の長さが得られません: %1</translation>
    </message>
    <message>
        <source>its times do not read: %1</source>
        <translation>日時を読み取れません: %1</translation>
    </message>
    <message>
        <source>%1, not text or a number</source>
        <translation>テキストでも数値でもなく%1です</translation>
    </message>
    <message>
        <source>not an id of letters, digits, &quot;-&quot; and &quot;_&quot;: %1</source>
        <translation>英数字と「-」「_」からなる ID ではありません: %1</translation>
    </message>
    <message>
        <source>%1, not text</source>
        <translation>テキストではなく%1です</translation>
    </message>
    <message>
        <source>empty</source>
        <translation>空です</translation>
    </message>
    <message>
        <source>not an http or https address: %1</source>
        <translation>http や https のアドレスではありません: %1</translation>
    </message>
    <message>
        <source>not an ISO 8601 date and time: %1</source>
        <translation>ISO 8601 の日時ではありません: %1</translation>
    </message>
    <message>
        <source>not a closing time such as 2026年12月21日(月)午前6:15配信終了: %1</source>
        <translation>2026年12月21日(月)午前6:15配信終了 のような配信終了の日時ではありません: %1</translation>
    </message>
    <message>
        <source>missing</source>
        <translation>ありません</translation>
    </message>
    <message>
        <source>absent, which is allowed</source>
        <translation>なし（省略可）</translation>
    </message>
    <message>
        <source>%1, not an array</source>
        <translation>配列ではなく%1です</translation>
    </message>
    <message>
        <source>%1, not an object</source>
        <translation>オブジェクトではなく%1です</translation>
    </message>
    <message>
        <source>cannot be fetched from %1: %2</source>
        <translation>%1 から取得できません: %2</translation>
    </message>
    <message>
        <source>no corner has a series_site_id and corner_site_id to open it by</source>
        <translation>シリーズを開くための series_site_id と corner_site_id を持つコーナーがありません</translation>
    </message>
    <message>
        <source>not readable: %1</source>
        <translation>読み取れません: %1</translation>
    </message>
    <message>
        <source>an empty body, not a playlist</source>
        <translation>本文が空で、プレイリストではありません</translation>
    </message>
    <message>
        <source>not a playlist: the body starts with %1</source>
        <translation>プレイリストではありません: 本文が %1 で始まっています</translation>
    </message>
    <message>
        <source>%1 takes a whole number from %2 to %3, not &quot;%4&quot;</source>
        <translation>%1 には %2 から %3 までの整数を指定してください（「%4」は使えません）</translation>
    </message>
    <message>
        <source>%1 takes a day as YYYY-MM-DD, not &quot;%2&quot;</source>
        <translation>%1 には日付を YYYY-MM-DD の形で指定してください（「%2」は使えません）</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 には値が必要です</translation>
    </message>
    <message>
        <source>%1 takes no value</source>
        <translation>%1 は値をとりません</translation>
    </message>
    <message>
        <source>--series &quot;%1&quot; lacks the corner id: give SITE_ID/CORNER_ID, such as %2/01</source>
        <translation>--series の「%1」にコーナー ID がありません。%2/01 のように SITE_ID/CORNER_ID で指定してください</translation>
    </message>
    <message>
        <source>--programme needs a regular expression</source>
        <translation>--programme には正規表現が必要です</translation>
    </message>
    <message>
        <source>%1 needs a folder</source>
        <translation>%1 にはフォルダーが必要です</translation>
    </message>
    <message>
        <source>--archive needs a file; --no-archive keeps none</source>
        <translation>--archive にはファイルが必要です。記録を残さないときは --no-archive を指定してください</translation>
    </message>
    <message>
        <source>Unknown option &quot;%1&quot; (see --help)</source>
        <translation>「%1」というオプションはありません（--help を参照）</translation>
    </message>
    <message>
        <source>Usage: kanorive-rec live [--area AREA] [--json]
       kanorive-rec live play STATION [--area AREA]
       kanorive-rec live record STATION [--area AREA] (--for DURATION | --until-end | --programme REGEX)
                        [-o DIR] [--name TEMPLATE] [--archive FILE | --no-archive]
       kanorive-rec live watch [REGEX...] [--keywords-file FILE] [--area AREA] [-o DIR]
                        [--name TEMPLATE] [--archive FILE | --no-archive]</source>
        <translation>使い方: kanorive-rec live [--area AREA] [--json]
        kanorive-rec live play STATION [--area AREA]
        kanorive-rec live record STATION [--area AREA] (--for DURATION | --until-end | --programme REGEX)
                         [-o DIR] [--name TEMPLATE] [--archive FILE | --no-archive]
        kanorive-rec live watch [REGEX...] [--keywords-file FILE] [--area AREA] [-o DIR]
                         [--name TEMPLATE] [--archive FILE | --no-archive]</translation>
    </message>
    <message>
        <source>--archive and --no-archive exclude each other</source>
        <translation>--archive と --no-archive は同時に指定できません</translation>
    </message>
    <message>
        <source>Usage: kanorive-rec serve [--listen ADDR:PORT] [-o DIR] [--archive FILE] [--feed-items N]</source>
        <translation>使い方: kanorive-rec serve [--listen ADDR:PORT] [-o DIR] [--archive FILE] [--feed-items N]</translation>
    </message>
    <message>
        <source>--listen is an option of serve</source>
        <translation>--listen は serve のオプションです</translation>
    </message>
    <message>
        <source>The archive lists %1 recordings, none of them under %2; they are under:
</source>
        <translation>録音済みの記録には %1 件の録音がありますが、%2 の下には 1 つもありません。録音のあるフォルダー:
</translation>
    </message>
    <message>
        <source>%1 (%2 recordings)</source>
        <translation>%1（%2 件）</translation>
    </message>
    <message>
        <source>Serve them with: kanorive-rec serve -o &quot;%1&quot;
</source>
        <translation>配信するには: kanorive-rec serve -o &quot;%1&quot;
</translation>
    </message>
    <message>
        <source>--feed-items is an option of serve</source>
        <translation>--feed-items は serve のオプションです</translation>
    </message>
    <message>
        <source>--skip-reruns is an option of record</source>
        <translation>--skip-reruns は record のオプションです</translation>
    </message>
    <message>
        <source>Usage: kanorive-rec search REGEX [--json]</source>
        <translation>使い方: kanorive-rec search REGEX [--json]</translation>
    </message>
    <message>
        <source>Usage: kanorive-rec episodes SITE/CORNER [--json]</source>
        <translation>使い方: kanorive-rec episodes SITE/CORNER [--json]</translation>
    </message>
    <message>
        <source>--quiet and --verbose exclude each other</source>
        <translation>--quiet と --verbose は同時に指定できません</translation>
    </message>
    <message>
        <source>Usage: kanorive-rec check (it takes no arguments)</source>
        <translation>使い方: kanorive-rec check（引数はとりません）</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not an option; the file holds one option a line, such as --jobs 3</source>
        <translation>「%1」はオプションではありません。このファイルには --jobs 3 のように 1 行に 1 つずつオプションを書きます</translation>
    </message>
    <message>
        <source>%1 is for the command line</source>
        <translation>%1 はコマンドラインでのみ使えます</translation>
    </message>
    <message>
        <source>Cannot read the configuration file: %1</source>
        <translation>設定ファイルを読み込めません: %1</translation>
    </message>
    <message>
        <source>%1 takes a length such as 90s, 30m or 1h30m, up to a day, not &quot;%2&quot;</source>
        <translation>%1 には 90s、30m、1h30m のような 1 日までの長さを指定してください（「%2」は使えません）</translation>
    </message>
    <message>
        <source>cannot read the cover art: %1</source>
        <translation>カバーアートを読み込めません: %1</translation>
    </message>
    <message>
        <source>the cover art is neither JPEG nor PNG</source>
        <translation>カバーアートが JPEG でも PNG でもありません</translation>
    </message>
    <message>
        <source>the recording cannot be tagged</source>
        <translation>録音ファイルにタグを付けられません</translation>
    </message>
    <message>
        <source>cannot write the cover art into the recording</source>
        <translation>録音ファイルにカバーアートを書き込めません</translation>
    </message>
    <message>
        <source>The name template &quot;%1&quot; has a &quot;}&quot; without its &quot;{&quot;</source>
        <translation>ファイル名のテンプレート「%1」に対応する「{」のない「}」があります</translation>
    </message>
    <message>
        <source>The name template &quot;%1&quot; leaves a &quot;{&quot; open</source>
        <translation>ファイル名のテンプレート「%1」の「{」が閉じられていません</translation>
    </message>
    <message>
        <source>The name template &quot;%1&quot; names no known field: {%2} (known: {series} {corner} {title} {date} {time} {id} {site} {corner_id} {fiscal_year} {weekday})</source>
        <translation>ファイル名のテンプレート「%1」の {%2} は使えるフィールドではありません（使えるもの: {series} {corner} {title} {date} {time} {id} {site} {corner_id} {fiscal_year} {weekday}）</translation>
    </message>
    <message>
        <source>The name template is empty</source>
        <translation>ファイル名のテンプレートが空です</translation>
    </message>
    <message>
        <source>The name template &quot;%1&quot; is absolute; it names a path under the output folder</source>
        <translation>ファイル名のテンプレート「%1」が絶対パスです。出力フォルダーの中のパスを指定してください</translation>
    </message>
    <message>
        <source>The name template &quot;%1&quot; has an empty, &quot;.&quot; or &quot;..&quot; folder</source>
        <translation>ファイル名のテンプレート「%1」に空、「.」または「..」のフォルダーがあります</translation>
    </message>
    <message>
        <source>&quot;%1&quot; lies outside the output folder</source>
        <translation>「%1」は出力フォルダーの外にあります</translation>
    </message>
    <message>
        <source>&quot;%1&quot; leads outside the output folder</source>
        <translation>「%1」は出力フォルダーの外を指しています</translation>
    </message>
    <message>
        <source>cannot make the folder &quot;%1&quot;</source>
        <translation>フォルダー「%1」を作成できません</translation>
    </message>
    <message>
        <source>The output folder &quot;%1&quot; is not a folder</source>
        <translation>出力フォルダー「%1」はフォルダーではありません</translation>
    </message>
    <message>
        <source>Cannot make the output folder &quot;%1&quot;: %2</source>
        <translation>出力フォルダー「%1」を作成できません: %2</translation>
    </message>
    <message>
        <source>Cannot write to the output folder &quot;%1&quot;: %2</source>
        <translation>出力フォルダー「%1」に書き込めません: %2</translation>
    </message>
    <message>
        <source>%1 is not in PATH; install ffmpeg</source>
        <translation>%1 が PATH にありません。ffmpeg をインストールしてください</translation>
    </message>
    <message>
        <source>the cover art address of %1 is not an http or https address; recording without art</source>
        <translation>%1 のカバーアートのアドレスが http や https のアドレスではありません。カバーアートなしで録音します</translation>
    </message>
    <message>
        <source>larger than 8 MiB</source>
        <translation>8 MiB を超えています</translation>
    </message>
    <message>
        <source>not a JPEG or PNG image</source>
        <translation>JPEG や PNG の画像ではありません</translation>
    </message>
    <message>
        <source>cover art of %1 not fetched (%2); recording without art</source>
        <translation>%1 のカバーアートを取得できませんでした（%2）。カバーアートなしで録音します</translation>
    </message>
    <message>
        <source>HTTP 403 from the stream server: %1</source>
        <translation>ストリームのサーバーから HTTP 403: %1</translation>
    </message>
    <message>
        <source>NHK serves its streams only to addresses in Japan</source>
        <translation>NHK は日本国内のアドレスにのみストリームを配信しています</translation>
    </message>
    <message>
        <source>stream: %1</source>
        <translation>ストリーム: %1</translation>
    </message>
    <message>
        <source>fetching %1 and its segments, %2 at once</source>
        <translation>%1 とそのセグメントを %2 個ずつ同時に取得中</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>中止しました</translation>
    </message>
    <message>
        <source>ffmpeg reported no length for the recording</source>
        <translation>ffmpeg から録音の長さが報告されませんでした</translation>
    </message>
    <message>
        <source>running %1</source>
        <translation>実行中: %1</translation>
    </message>
    <message>
        <source>its content id gives no programme length to check the recording by</source>
        <translation>コンテンツ ID から番組の長さがわからないため、録音を確かめられません</translation>
    </message>
    <message>
        <source>another kanorive-rec run is recording into the archive &quot;%1&quot;; waiting for it to end</source>
        <translation>別の kanorive-rec が録音済みの記録「%1」を使って録音中です。終わるまで待ちます</translation>
    </message>
    <message>
        <source>another kanorive-rec run is recording into the archive &quot;%1&quot;; not waiting (--no-wait)</source>
        <translation>別の kanorive-rec が録音済みの記録「%1」を使って録音中です。待たずに終了します（--no-wait）</translation>
    </message>
    <message>
        <source>skipped   %1: %2</source>
        <translation>スキップ  %1: %2</translation>
    </message>
    <message>
        <source>skipped   %1 (%2)</source>
        <translation>スキップ  %1（%2）</translation>
    </message>
    <message>
        <source>would record  %1%2</source>
        <translation>録音予定      %1%2</translation>
    </message>
    <message>
        <source>  (leaves the catalogue %1)</source>
        <translation>  （%1 に配信終了）</translation>
    </message>
    <message>
        <source>Cannot use the keywords file: %1</source>
        <translation>キーワードファイルを使えません: %1</translation>
    </message>
    <message>
        <source>its series id &quot;%1&quot; and corner id &quot;%2&quot; are not ids</source>
        <translation>シリーズ ID「%1」とコーナー ID「%2」が ID の形ではありません</translation>
    </message>
    <message>
        <source>a rerun of the broadcast of %1 (%2)</source>
        <translation>%1 の放送の再放送（%2）</translation>
    </message>
    <message>
        <source>in the archive</source>
        <translation>録音済み</translation>
    </message>
    <message>
        <source>recorded in this run</source>
        <translation>今回録音</translation>
    </message>
    <message>
        <source>left the catalogue %1</source>
        <translation>%1 に配信終了</translation>
    </message>
    <message>
        <source>its file &quot;%1&quot; would lie outside the output folder</source>
        <translation>ファイル「%1」が出力フォルダーの外になります</translation>
    </message>
    <message>
        <source>KANORIVE_API_HOST must be a host name with an optional port, not &quot;%1&quot;</source>
        <translation>KANORIVE_API_HOST にはホスト名（ポート番号は省略可）を指定してください（「%1」は使えません）</translation>
    </message>
    <message>
        <source>KANORIVE_CA_FILE names &quot;%1&quot;, which cannot be read</source>
        <translation>KANORIVE_CA_FILE が指す「%1」を読み込めません</translation>
    </message>
    <message>
        <source>Cannot open the lock file &quot;%1&quot;: %2</source>
        <translation>ロックファイル「%1」を開けません: %2</translation>
    </message>
    <message>
        <source>Cannot lock &quot;%1&quot;: %2</source>
        <translation>「%1」をロックできません: %2</translation>
    </message>
    <message>
        <source>Serving %1 recordings in %2 series from %3; the library&apos;s page:
</source>
        <translation>%3 の録音 %1 件（%2 シリーズ）を配信しています。ライブラリのページ:
</translation>
    </message>
    <message>
        <source>%1%2 of %3 is passed over: %4</source>
        <translation>%3 の %1%2 を読み飛ばします: %4</translation>
    </message>
    <message>
        <source>cannot fetch %1: %2</source>
        <translation>%1 を取得できません: %2</translation>
    </message>
    <message>
        <source>not fetched</source>
        <translation>取得できませんでした</translation>
    </message>
    <message>
        <source>the new arrivals</source>
        <translation>新着一覧</translation>
    </message>
    <message>
        <source>the catalogue has no corner list</source>
        <translation>番組情報にコーナーの一覧がありません</translation>
    </message>
    <message>
        <source>the catalogue</source>
        <translation>番組情報</translation>
    </message>
    <message>
        <source>the series %1/%2</source>
        <translation>シリーズ %1/%2</translation>
    </message>
    <message>
        <source>%1 has no episode list</source>
        <translation>%1 にエピソードの一覧がありません</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a usable regular expression: %2</source>
        <translation>「%1」は使える正規表現ではありません: %2</translation>
    </message>
    <message>
        <source>fetching %1</source>
        <translation>取得中: %1</translation>
    </message>
    <message>
        <source>Usage: kanorive [--help | --version]</source>
        <translation>使い方: kanorive [--help | --version]</translation>
    </message>
    <message>
        <source>Finds programmes in NHK radio&apos;s catch-up catalogue and plays or records them. Type a keyword (a
regular expression) and press Search; double-click a corner to list its episodes, and an episode to
play it in the window (VLC), in an ffplay window, or to record it into &lt;title&gt;.m4a.
</source>
        <translation>NHK ラジオの聞き逃し配信から番組を探して、再生や録音をします。キーワード（正規表現）を入力して
「検索」を押し、コーナーをダブルクリックするとその回の一覧が出ます。回をダブルクリックすると、
ウィンドウの中（VLC）か ffplay のウィンドウで再生するか、&lt;title&gt;.m4a に録音します。
</translation>
    </message>
    <message>
        <source>It reads keys.txt (keywords, one a line) and ffmpegdir.txt (the folder of ffmpeg and ffplay) from
the working directory, and records into it.
</source>
        <translation>作業ディレクトリの keys.txt（キーワード、1 行に 1 つ）と ffmpegdir.txt（ffmpeg と ffplay のフォルダー）を
読み込み、録音も作業ディレクトリに保存します。
</translation>
    </message>
    <message>
        <source>  -h, --help   print this help and exit
  --version    print the version and exit
</source>
        <translation>  -h, --help   このヘルプを表示して終了します
  --version    バージョンを表示して終了します
</translation>
    </message>
    <message>
        <source>Settings: KANORIVE_API_HOST (web API host), KANORIVE_CA_FILE (trusted roots, PEM), KANORIVE_VLC_DIR
(the folder of libvlc). kanorive-rec records whole series unattended. See kanorive(1).
</source>
        <translation>設定: KANORIVE_API_HOST（Web API のホスト）、KANORIVE_CA_FILE（信頼するルート証明書、PEM）、
KANORIVE_VLC_DIR（libvlc のフォルダー）。シリーズ全体を無人で録音するには kanorive-rec を使います。
kanorive(1) を参照してください。
</translation>
    </message>
    <message>
        <source>Usage:</source>
        <translation>使い方:</translation>
    </message>
    <message>
        <source>Finds programme corners in NHK radio&apos;s catch-up catalogue and records their episodes into tagged .m4a
files with cover art, never the same episode twice.
</source>
        <translation>NHK ラジオの聞き逃し配信から番組のコーナーを探し、その回をタグとカバーアート付きの .m4a ファイルに
録音します。同じ回を二度録音することはありません。
</translation>
    </message>
    <message>
        <source>  search      corners of the new arrivals whose title or corner name matches REGEX (PCRE, case-sensitive)
  episodes    the episodes of one corner: start, length, title, when it leaves the catalogue
  record      every episode of every matching corner that the archive does not hold, those leaving
              the catalogue soonest first
  check       whether the catalogue still has the shape kanorive-rec reads: one line per check,
              ok or what differs; run it when recordings start failing
  live        the live stations of an area and what each has on air now and next
  live play   plays a live station (R1, R2, FM) in ffplay
  live record records a live station now, for a time or to the end of what is on air, or the next
              programme of today whose name or series name matches
  live watch  runs until stopped, recording every programme of the area whose name or series name
              matches, as it airs; never the same broadcast twice
  serve       serves the recordings the archive lists under DIR to browsers and podcast apps: a page
              with a study player, podcast feeds, QR codes; until stopped (Ctrl-C)
</source>
        <translation>  search      新着のうち、番組名かコーナー名が REGEX（PCRE、大文字と小文字を区別）に合うコーナー
  episodes    1 つのコーナーの回の一覧: 開始日時、長さ、タイトル、配信終了の日時
  record      合うコーナーの回のうち、録音済みの記録にないものをすべて録音します。配信終了が
              近いものから先に録音します
  check       番組情報が kanorive-rec の読める形のままかを確かめます。1 項目 1 行で ok か
              違いを表示します。録音が失敗するようになったら実行してください
  live        地域のライブ放送の放送局と、それぞれの現在と次の番組
  live play   ライブ放送の放送局（R1、R2、FM）を ffplay で再生します
  live record ライブ放送の放送局をいまから録音します。時間を決めて、放送中の番組の終わりまで、
              または番組名かシリーズ名が合う今日の次の番組を録音します
  live watch  止めるまで動き続け、地域の番組のうち番組名かシリーズ名が合うものを放送に合わせて
              録音します。同じ放送を二度録音することはありません
  serve       録音済みの記録にある DIR の録音をブラウザーやポッドキャストアプリに配信します: 学習用
              プレーヤー付きのページ、ポッドキャストのフィード、QR コード。止めるまで（Ctrl-C）
</translation>
    </message>
    <message>
        <source>  --json                  print a JSON array instead of lines (record: one JSON object a line as
                          each episode ends)
  --area AREA             live radio area, e.g. osaka (default: KANORIVE_AREA, else tokyo)
  --for DURATION          live record: this long, e.g. 90s, 30m, 1h30m
  --until-end             live record: to the end of the programme on air, plus the delay and margin
  --keep-partial          live: keep what a recording stopped by Ctrl-C or SIGTERM recorded, its
                          name ending &quot; (partial)&quot;; without it a stopped recording is not kept
  --programme REGEX       live record: the next programme today whose name or series name matches
  --delay S, --margin S   live: how far the stream runs behind the broadcast (40), extra kept (25)
  --series SITE/CORNER    a corner, e.g. J8792PY43V/13, SITE_CORNER or its page&apos;s address
  --keywords-file FILE    one REGEX per line (UTF-8)
  -o, --output-dir DIR    where recordings go (default: the working directory)
  --name TEMPLATE         file name under DIR (default: {series}/{date} {title}.m4a); fields:
                          {series} {corner} {title} {date} {time} {id} {site} {corner_id}
                          {fiscal_year} (April to March) {weekday} (月 to 日)
  --skip-reruns           record: not an episode whose title the archive holds for its series
                          in the same half-year (April-September, October-March)
  --archive FILE          recordings made so far (default: $XDG_STATE_HOME/kanorive/recorded.tsv)
  --no-archive            neither read nor write an archive
  --listen ADDR:PORT      serve: where (default 127.0.0.1:8123); 0.0.0.0:8123 serves the home
                          network, with a secret token in every address
  --feed-items N          serve: the newest N recordings in the feed of everything (default 300)
  -j, --jobs N            recordings at once (default 2)
  --retries N             tries again after a failure (default 3)
  --segments-at-once N    stream segments fetched at once (default 8; 0: ffmpeg fetches them)
  --dry-run               print what would be recorded; record nothing
  --no-wait               when another run is recording, exit with 75 instead of waiting
  -q, --quiet             print failures only
  -v, --verbose           print the addresses fetched, ffmpeg&apos;s command lines and its warnings too
  --newest N              only the N newest episodes of each corner
  --since YYYY-MM-DD      only episodes broadcast on or after that day
  --ignore-config         do not read the configuration file
</source>
        <translation>  --json                  行の代わりに JSON の配列を出力（record: 回が終わるごとに 1 行 1 つの
                          JSON オブジェクト）
  --area AREA             ライブ放送の地域。例: osaka（既定: KANORIVE_AREA、なければ tokyo）
  --for DURATION          live record: 録音する長さ。例: 90s、30m、1h30m
  --until-end             live record: 放送中の番組の終わりまで（遅れと余裕の分を足して）
  --keep-partial          live: Ctrl-C か SIGTERM で止めた録音も、それまでの分を名前の末尾に
                          「 (partial)」を付けて残す。指定しなければ止めた録音は残さない
  --programme REGEX       live record: 番組名かシリーズ名が合う今日の次の番組
  --delay S, --margin S   live: 放送に対するストリームの遅れ（40）、余分に録る秒数（25）
  --series SITE/CORNER    コーナー。例: J8792PY43V/13、SITE_CORNER、番組ページのアドレス
  --keywords-file FILE    1 行に 1 つの REGEX（UTF-8）
  -o, --output-dir DIR    録音の保存先（既定: 作業ディレクトリ）
  --name TEMPLATE         DIR の中のファイル名（既定: {series}/{date} {title}.m4a）。フィールド:
                          {series} {corner} {title} {date} {time} {id} {site} {corner_id}
                          {fiscal_year}（4 月から 3 月までの年度） {weekday}（月 から 日）
  --skip-reruns           record: 同じ半年（4～9 月、10～3 月）のうちにそのシリーズで同じタイトルが
                          録音済みの記録にある回は録音しません
  --archive FILE          これまでの録音の記録（既定: $XDG_STATE_HOME/kanorive/recorded.tsv）
  --no-archive            録音済みの記録を読み書きしません
  --listen ADDR:PORT      serve: 待ち受けるアドレス（既定 127.0.0.1:8123）。0.0.0.0:8123 で
                          家庭内ネットワークに配信し、どのアドレスにも秘密のトークンが付きます
  --feed-items N          serve: すべての録音のフィードに載せる新しい録音の数（既定 300）
  -j, --jobs N            同時に録音する数（既定 2）
  --retries N             失敗したときにやり直す回数（既定 3）
  --segments-at-once N    ストリームのセグメントを同時に取得する数（既定 8。0: ffmpeg が取得）
  --dry-run               録音するものを表示するだけで、録音しません
  --no-wait               別の実行が録音中なら、待たずに終了ステータス 75 で終了します
  -q, --quiet             失敗だけを表示します
  -v, --verbose           取得するアドレス、ffmpeg のコマンドラインとその警告も表示します
  --newest N              各コーナーの新しい N 回だけ
  --since YYYY-MM-DD      その日以降に放送された回だけ
  --ignore-config         設定ファイルを読みません
</translation>
    </message>
    <message>
        <source>Settings: KANORIVE_API_HOST (web API host), KANORIVE_CA_FILE (trusted roots, PEM), KANORIVE_AREA.
record reads default options, one a line as typed, from $XDG_CONFIG_HOME/kanorive/kanorive-rec.conf
(~/.config/kanorive/kanorive-rec.conf); serve reads its --feed-items line.
Exit status: 0 all recorded or skipped (check: all ok), 1 some failed, 2 usage or settings error,
75 another run is recording (with --no-wait), 130/143 stopped by SIGINT/SIGTERM.
</source>
        <translation>設定: KANORIVE_API_HOST（Web API のホスト）、KANORIVE_CA_FILE（信頼するルート証明書、PEM）、KANORIVE_AREA。
record は既定のオプションを $XDG_CONFIG_HOME/kanorive/kanorive-rec.conf
（~/.config/kanorive/kanorive-rec.conf）から読みます。1 行に 1 つ、コマンドラインと同じ書き方です。serve はその --feed-items の行を読みます。
終了ステータス: 0 すべて録音またはスキップ（check: すべて ok）、1 一部が失敗、2 使い方か設定の誤り、
75 別の実行が録音中（--no-wait のとき）、130/143 SIGINT/SIGTERM で中止。
</translation>
    </message>
    <message>
        <source>no usable now-on-air address: %1</source>
        <translation>放送中の番組情報の使えるアドレスがありません: %1</translation>
    </message>
    <message>
        <source>%1 areas; %2: %3; guides %4</source>
        <translation>%1 地域、%2: %3、番組情報 %4</translation>
    </message>
    <message>
        <source>publication lists</source>
        <translation>publication の一覧</translation>
    </message>
    <message>
        <source>present/following objects</source>
        <translation>present/following のオブジェクト</translation>
    </message>
    <message>
        <source>neither shape</source>
        <translation>どちらの形でもありません</translation>
    </message>
    <message>
        <source>nothing on air</source>
        <translation>放送なし</translation>
    </message>
    <message>
        <source>no &quot;%1&quot; for %2</source>
        <translation>%2 の「%1」がありません</translation>
    </message>
    <message>
        <source>&quot;%1&quot; holds neither a publication list nor a present object</source>
        <translation>「%1」には publication の一覧も present のオブジェクトもありません</translation>
    </message>
    <message>
        <source>the configuration gives %1 no R1</source>
        <translation>設定の %1 に R1 がありません</translation>
    </message>
    <message>
        <source>no usable day guide address: %1</source>
        <translation>1 日の番組表の使えるアドレスがありません: %1</translation>
    </message>
    <message>
        <source>no programme with a start and an end</source>
        <translation>開始と終了のある番組がありません</translation>
    </message>
    <message>
        <source>%1 programmes, %2 to %3</source>
        <translation>%1 番組、%2 から %3 まで</translation>
    </message>
    <message>
        <source>the guide gives it no start or no end</source>
        <translation>番組情報に開始または終了がありません</translation>
    </message>
    <message>
        <source>the guide has it end (%1) before it starts (%2)</source>
        <translation>番組情報では開始（%2）より前に終了（%1）します</translation>
    </message>
    <message>
        <source>the guide has it last from %1 to %2, longer than the 24 hours a recording may last</source>
        <translation>番組情報では %1 から %2 までで、録音できる 24 時間を超えています</translation>
    </message>
    <message>
        <source>it ended at %1</source>
        <translation>%1 に終わりました</translation>
    </message>
    <message>
        <source>it starts at %1, too far ahead for the guide to be trusted</source>
        <translation>開始が %1 で、番組情報を信頼するには先すぎます</translation>
    </message>
    <message>
        <source>%1 %2 is passed over: %3</source>
        <translation>%1 %2 は見送ります: %3</translation>
    </message>
    <message>
        <source>the programme on air on %1, %2, is not recorded: %3</source>
        <translation>%1 で放送中の番組「%2」は録音しません: %3</translation>
    </message>
    <message>
        <source>booked    %1 %2</source>
        <translation>予約      %1 %2</translation>
    </message>
    <message>
        <source>not booked  %1 %2: %3</source>
        <translation>予約せず  %1 %2: %3</translation>
    </message>
    <message>
        <source>it is larger than %1 MiB, far larger than such a document is; not read</source>
        <translation>%1 MiB を超えていて、この種の文書としては大きすぎるため読みません</translation>
    </message>
    <message>
        <source>%1 holds more than %2 objects and arrays, far more than a guide does; not read</source>
        <translation>%1 にはオブジェクトと配列が %2 個より多く、番組情報としては多すぎるため読みません</translation>
    </message>
    <message>
        <source>the stream runs past the programme&apos;s length</source>
        <translation>ストリームが番組の長さを超えて続いています</translation>
    </message>
    <message>
        <source>the stream did not end in time</source>
        <translation>ストリームが時間内に終わりませんでした</translation>
    </message>
    <message>
        <source>the key %1 has more than %2 bytes, not %3</source>
        <translation>鍵 %1 が %2 バイトを超えています（%3 バイトのはずです）</translation>
    </message>
    <message>
        <source>the key %1: %2</source>
        <translation>鍵 %1: %2</translation>
    </message>
    <message>
        <source>the key %1 has %2 bytes, not %3</source>
        <translation>鍵 %1 が %2 バイトです（%3 バイトのはずです）</translation>
    </message>
    <message>
        <source>an ID3 tag cut short at byte %1</source>
        <translation>%1 バイト目で ID3 タグが途切れています</translation>
    </message>
    <message>
        <source>an audio frame cut short at byte %1</source>
        <translation>%1 バイト目で音声フレームが途切れています</translation>
    </message>
    <message>
        <source>neither audio nor an ID3 tag at byte %1</source>
        <translation>%1 バイト目が音声でも ID3 タグでもありません</translation>
    </message>
    <message>
        <source>a key of format %1</source>
        <translation>形式 %1 の鍵</translation>
    </message>
    <message>
        <source>a key address that is not http or https</source>
        <translation>http でも https でもない鍵のアドレス</translation>
    </message>
    <message>
        <source>a key with an unreadable IV</source>
        <translation>読み取れない IV の鍵</translation>
    </message>
    <message>
        <source>it cannot be decrypted (not whole blocks, or a bad padding)</source>
        <translation>復号できません（ブロックが欠けているか、パディングが不正です）</translation>
    </message>
    <message>
        <source>segments that are neither MPEG-TS nor packed audio</source>
        <translation>MPEG-TS でもパックされた音声でもないセグメント</translation>
    </message>
    <message>
        <source>segment %1 of %2 is not of the first segment&apos;s format</source>
        <translation>セグメント %1/%2 が最初のセグメントと違う形式です</translation>
    </message>
    <message>
        <source>a media playlist, no master</source>
        <translation>メディアプレイリスト（マスターなし）</translation>
    </message>
    <message>
        <source>master of %1 variants, best %2 kb/s</source>
        <translation>%1 個のバリアントのマスター、最高 %2 kb/s</translation>
    </message>
    <message>
        <source>not encrypted</source>
        <translation>暗号化なし</translation>
    </message>
    <message>
        <source>AES-128, IV from the sequence number</source>
        <translation>AES-128、IV はシーケンス番号</translation>
    </message>
    <message>
        <source>AES-128, IV given</source>
        <translation>AES-128、IV の指定あり</translation>
    </message>
    <message>
        <source>%1 s segments</source>
        <translation>%1 秒のセグメント</translation>
    </message>
    <message>
        <source>its first segment: %1</source>
        <translation>最初のセグメント: %1</translation>
    </message>
    <message>
        <source>its first segment cannot be decrypted</source>
        <translation>最初のセグメントを復号できません</translation>
    </message>
    <message>
        <source>MPEG-TS</source>
        <translation>MPEG-TS</translation>
    </message>
    <message>
        <source>packed audio</source>
        <translation>パックされた音声</translation>
    </message>
    <message>
        <source>ffmpeg would fetch it: %1</source>
        <translation>ffmpeg が取得することになります: %1</translation>
    </message>
    <message>
        <source>kanorive-rec fetches it itself</source>
        <translation>kanorive-rec が自分で取得します</translation>
    </message>
    <message>
        <source>master playlists nested deeper than %1</source>
        <translation>マスタープレイリストの入れ子が %1 段より深くなっています</translation>
    </message>
    <message>
        <source>the master playlist %1 names itself or a playlist above it</source>
        <translation>マスタープレイリスト %1 が自分自身か上位のプレイリストを指しています</translation>
    </message>
    <message>
        <source>%1: ffmpeg fetches the stream itself: %2; it reads %3</source>
        <translation>%1: ffmpeg がストリームを自分で取得します: %2。読むのは %3 です</translation>
    </message>
    <message>
        <source>%1: ffmpeg fetches the stream itself; it reads %2</source>
        <translation>%1: ffmpeg がストリームを自分で取得します。読むのは %2 です</translation>
    </message>
    <message>
        <source>&quot;%1&quot; names no corner: give SITE/CORNER such as J8792PY43V/01, SITE CORNER, SITE_CORNER, or the address of the series&apos;s page on the service</source>
        <translation>「%1」はコーナーを指していません。J8792PY43V/01 のような SITE/CORNER、SITE CORNER、SITE_CORNER、またはサービスのシリーズのページのアドレスで指定してください</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not the address of one of the service&apos;s catch-up pages: give https://www.nhk.or.jp/radio/ondemand/detail.html?p=SITE_CORNER or https://www.nhk.or.jp/radio/player/ondemand.html?p=SITE_CORNER_EPISODE</source>
        <translation>「%1」はサービスの聞き逃し配信のページのアドレスではありません。https://www.nhk.or.jp/radio/ondemand/detail.html?p=SITE_CORNER または https://www.nhk.or.jp/radio/player/ondemand.html?p=SITE_CORNER_EPISODE を指定してください</translation>
    </message>
    <message>
        <source>&quot;%1&quot; names no corner: the page&apos;s address needs one p=SITE_CORNER in its query</source>
        <translation>「%1」はコーナーを指していません。ページのアドレスのクエリに p=SITE_CORNER が一つ必要です</translation>
    </message>
    <message>
        <source>The catalogue of %1 has no such series: check the series and corner ids, or search again for what is on offer now.</source>
        <translation>%1 の番組情報にそのシリーズはありません。シリーズ ID とコーナー ID を確かめるか、もう一度検索して、いま配信中の番組を探してください。</translation>
    </message>
    <message>
        <source>%1 serves no such programme guide. Check the area, or run kanorive-rec check to see which guides it serves now.</source>
        <translation>%1 はその番組表を配信していません。地域を確かめるか、kanorive-rec check を実行して、いま配信されている番組表を確かめてください。</translation>
    </message>
    <message>
        <source>%1 no longer has this recording: catch-up episodes are on offer for a limited time. List the series&apos;s episodes again for what is on offer now.</source>
        <translation>%1 にこの録音はもうありません。聞き逃し配信は期間限定です。シリーズのエピソードをもう一度一覧して、いま配信中のものを確かめてください。</translation>
    </message>
    <message>
        <source>%1 has no such live stream: the service may have moved its streams. Run kanorive-rec check to see where it serves them now.</source>
        <translation>%1 にその生放送のストリームはありません。サービスがストリームの場所を移した可能性があります。kanorive-rec check を実行して、いまの配信場所を確かめてください。</translation>
    </message>
    <message>
        <source>Pick a recording</source>
        <translation>録音を選んでください</translation>
    </message>
    <message>
        <source>back 30 s (Shift+←)</source>
        <translation>30 秒戻る（Shift+←）</translation>
    </message>
    <message>
        <source>back 10 s (←)</source>
        <translation>10 秒戻る（←）</translation>
    </message>
    <message>
        <source>play or pause (Space)</source>
        <translation>再生・一時停止（Space）</translation>
    </message>
    <message>
        <source>forward 10 s (→)</source>
        <translation>10 秒進む（→）</translation>
    </message>
    <message>
        <source>forward 30 s (Shift+→)</source>
        <translation>30 秒進む（Shift+→）</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>速度</translation>
    </message>
    <message>
        <source>A-B repeat: start (A)</source>
        <translation>A-B リピートの始点（A）</translation>
    </message>
    <message>
        <source>A-B repeat: end (B)</source>
        <translation>A-B リピートの終点（B）</translation>
    </message>
    <message>
        <source>end the repeat (Esc)</source>
        <translation>リピートを終える（Esc）</translation>
    </message>
    <message>
        <source>A-B off</source>
        <translation>A-B 解除</translation>
    </message>
    <message>
        <source>Space play/pause · ←/→ 10 s · Shift+←/→ 30 s · [ ] speed · A, B repeat · Esc ends it</source>
        <translation>Space 再生・一時停止 · ←/→ 10 秒 · Shift+←/→ 30 秒 · [ ] 速度 · A, B リピート · Esc で解除</translation>
    </message>
    <message>
        <source>%1 recordings in %2 series</source>
        <translation>録音 %1 件（%2 シリーズ）</translation>
    </message>
    <message>
        <source>Newest recordings</source>
        <translation>新しい録音</translation>
    </message>
    <message>
        <source>Series</source>
        <translation>シリーズ</translation>
    </message>
    <message>
        <source>1 recording · newest %1</source>
        <translation>録音 1 件 · 最新 %1</translation>
    </message>
    <message>
        <source>%1 recordings · newest %2</source>
        <translation>録音 %1 件 · 最新 %2</translation>
    </message>
    <message>
        <source>feed</source>
        <translation>フィード</translation>
    </message>
    <message>
        <source>No recordings yet.</source>
        <translation>まだ録音がありません。</translation>
    </message>
    <message>
        <source>Podcast feeds</source>
        <translation>ポッドキャストのフィード</translation>
    </message>
    <message>
        <source>In a podcast app, subscribe by address, or point the phone&apos;s camera at a code.</source>
        <translation>ポッドキャストアプリでアドレスを指定して購読するか、スマートフォンのカメラをコードに向けてください。</translation>
    </message>
    <message>
        <source>In a podcast app, subscribe by address.</source>
        <translation>ポッドキャストアプリでアドレスを指定して購読してください。</translation>
    </message>
    <message>
        <source>This address serves this computer only: a phone cannot reach it, so the page shows no QR codes. To serve the phones of the home network, start the server with %1, or for the unit type %2 and add:</source>
        <translation>このアドレスはこのコンピューターにだけ配信します。スマートフォンからは届かないため、QR コードは表示しません。家庭内ネットワークのスマートフォンに配信するには、%1 でサーバーを起動するか、ユニットなら %2 と入力して次を加えてください:</translation>
    </message>
    <message>
        <source>The newest recordings</source>
        <translation>新しい録音</translation>
    </message>
    <message>
        <source>QR code of the feed address</source>
        <translation>フィードのアドレスの QR コード</translation>
    </message>
    <message>
        <source>feed address</source>
        <translation>フィードのアドレス</translation>
    </message>
    <message>
        <source>%1: %2 recordings</source>
        <translation>%1: 録音 %2 件</translation>
    </message>
    <message>
        <source>%1 is not the document it should be: it holds no &quot;%2&quot; list</source>
        <translation>%1 は本来の文書ではありません:「%2」の一覧がありません</translation>
    </message>
    <message>
        <source>the programme&apos;s detail</source>
        <translation>番組の詳細</translation>
    </message>
    <message>
        <source>%1 is not a broadcast event: it has no id</source>
        <translation>%1 は放送の情報ではありません: id がありません</translation>
    </message>
    <message>
        <source>cannot fetch the programme&apos;s detail: it is larger than %1 MiB, far larger than such a document is; not read</source>
        <translation>番組の詳細を取得できません: %1 MiB を超えていて、この種の文書よりはるかに大きいため読みません</translation>
    </message>
    <message>
        <source>cannot fetch the programme&apos;s detail: %1</source>
        <translation>番組の詳細を取得できません: %1</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is neither SITE/CORNER nor a 10-character series id</source>
        <translation>「%1」は SITE/CORNER でも 10 文字のシリーズ ID でもありません</translation>
    </message>
    <message>
        <source>%1 is followed on line %2 already</source>
        <translation>%1 は %2 行目でフォロー済みです</translation>
    </message>
    <message>
        <source>Cannot make the folder of the follow list &quot;%1&quot;</source>
        <translation>フォローリストのフォルダー「%1」を作れません</translation>
    </message>
    <message>
        <source>Cannot write the follow list &quot;%1&quot;: %2</source>
        <translation>フォローリスト「%1」に書き込めません: %2</translation>
    </message>
    <message>
        <source>cannot write the programme&apos;s notes into the recording</source>
        <translation>番組の情報を録音ファイルに書き込めません</translation>
    </message>
    <message>
        <source>no corner of the catalogue matches &quot;%1&quot;</source>
        <translation>「%1」に一致するコーナーはカタログにありません</translation>
    </message>
    <message>
        <source>the stopped recording is kept as &quot;%1&quot;: %2</source>
        <translation>止めた録音は「%1」として残します: %2</translation>
    </message>
    <message>
        <source>%1 is followed without its title: %2</source>
        <translation>%1 をタイトルなしでフォローします: %2</translation>
    </message>
    <message>
        <source>%1 is followed already</source>
        <translation>%1 はフォロー済みです</translation>
    </message>
    <message>
        <source>Usage: kanorive-rec follow SITE/CORNER|SERIES_ID ...</source>
        <translation>使い方: kanorive-rec follow SITE/CORNER|SERIES_ID ...</translation>
    </message>
    <message>
        <source>catch-up</source>
        <translation>聞き逃し</translation>
    </message>
    <message>
        <source>on air</source>
        <translation>放送</translation>
    </message>
    <message>
        <source>Usage: kanorive-rec following [--json]</source>
        <translation>使い方: kanorive-rec following [--json]</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is neither a corner (SITE/CORNER, such as PMMJ59J6N2/01, or its page&apos;s address) nor a 10-character series id</source>
        <translation>「%1」はコーナー（PMMJ59J6N2/01 のような SITE/CORNER、またはそのページのアドレス）でも 10 文字のシリーズ ID でもありません</translation>
    </message>
    <message>
        <source>the corners of %1</source>
        <translation>%1 のコーナー一覧</translation>
    </message>
    <message>
        <source>the series of the genre %1</source>
        <translation>ジャンル %1 のシリーズ一覧</translation>
    </message>
    <message>
        <source>the series of the row %1</source>
        <translation>%1 行のシリーズ一覧</translation>
    </message>
    <message>
        <source>the series search for &quot;%1&quot;</source>
        <translation>「%1」のシリーズ検索</translation>
    </message>
    <message>
        <source>the genres</source>
        <translation>ジャンル一覧</translation>
    </message>
    <message>
        <source>Usage: kanorive-rec series KEYWORD | --genres | --genre ID | --kana KANA | --date YYYY-MM-DD [--json]</source>
        <translation>使い方: kanorive-rec series KEYWORD | --genres | --genre ID | --kana KANA | --date YYYY-MM-DD [--json]</translation>
    </message>
    <message>
        <source>series needs a keyword</source>
        <translation>series にはキーワードが必要です</translation>
    </message>
    <message>
        <source>--kana takes one kana of a 五十音 row, such as あ or カ, not &quot;%1&quot;</source>
        <translation>--kana には五十音の行のかなを 1 文字（あ、カ など）指定してください。「%1」は使えません</translation>
    </message>
    <message>
        <source>%1 is not followed</source>
        <translation>%1 はフォローしていません</translation>
    </message>
    <message>
        <source>Usage: kanorive-rec unfollow SITE/CORNER|SERIES_ID ...</source>
        <translation>使い方: kanorive-rec unfollow SITE/CORNER|SERIES_ID ...</translation>
    </message>
    <message>
        <source>not booked  %1 %2: the catch-up will carry it</source>
        <translation>予約せず  %1 %2: 聞き逃し配信で録音します</translation>
    </message>
    <message>
        <source>--followed is an option of record and live watch</source>
        <translation>--followed は record と live watch のオプションです</translation>
    </message>
    <message>
        <source>--prefer-catchup is an option of live watch</source>
        <translation>--prefer-catchup は live watch のオプションです</translation>
    </message>
    <message>
        <source>Cannot use the follow list: %1</source>
        <translation>フォローリストを使えません: %1</translation>
    </message>
    <message>
        <source>live watch needs something to record: a REGEX, --keywords-file or --followed</source>
        <translation>live watch には録音するもの（REGEX、--keywords-file か --followed）が必要です</translation>
    </message>
    <message>
        <source>its broadcast was recorded before</source>
        <translation>この放送は録音済み</translation>
    </message>
    <message>
        <source>record needs something to record: a REGEX, --series, --keywords-file or --followed</source>
        <translation>record には録音するもの（REGEX、--series、--keywords-file か --followed）が必要です</translation>
    </message>
    <message>
        <source>no programme notes: %1</source>
        <translation>番組の詳細なし: %1</translation>
    </message>
    <message>
        <source>no programme notes in &quot;%1&quot;: %2</source>
        <translation>「%1」に番組の詳細を書けません: %2</translation>
    </message>
    <message>
        <source>Following a series:
  series      every series of the catch-up that KEYWORD finds, or by --genres, --genre ID,
              --kana KANA (a 五十音 row) or --date YYYY-MM-DD: SITE/CORNER, title, station, corner
  follow      adds corners (SITE/CORNER) and series on air (SERIES_ID) to the follow list
              (~/.config/kanorive/follow.txt); unfollow removes them, following lists them
  --followed          record: the followed corners too; live watch: the followed series too
  --prefer-catchup    live watch: not a broadcast the guide says the catch-up will carry
</source>
        <translation>シリーズのフォロー:
  series      KEYWORD で見つかる聞き逃し配信のすべてのシリーズ。--genres、--genre ID、
              --kana KANA（五十音の行）、--date YYYY-MM-DD でも: SITE/CORNER、タイトル、放送局、コーナー
  follow      コーナー（SITE/CORNER）と放送中のシリーズ（SERIES_ID）をフォローリストに加える
              （~/.config/kanorive/follow.txt）。unfollow は外し、following は一覧する
  --followed          record: フォローしているコーナーも。live watch: フォローしているシリーズも
  --prefer-catchup    live watch: 聞き逃し配信で聞けると番組表が告げる放送は録音しない
</translation>
    </message>
    <message>
        <source>Unknown command &quot;%1&quot;; the commands are %2 (see --help)</source>
        <translation>「%1」というコマンドはありません。コマンドは %2 です（--help を参照）</translation>
    </message>
    <message>
        <source>No command given; the commands are %1 (see --help)</source>
        <translation>コマンドが指定されていません。コマンドは %1 です（--help を参照）</translation>
    </message>
    <message>
        <source>an empty list: no record to see its members by</source>
        <translation>空のリストです。メンバーを確かめる記録がありません</translation>
    </message>
    <message>
        <source>no record holds %1</source>
        <translation>%1 を持つ記録がありません</translation>
    </message>
    <message>
        <source>%1; members %2</source>
        <translation>%1; メンバー %2</translation>
    </message>
    <message>
        <source>%1 series</source>
        <translation>%1 件のシリーズ</translation>
    </message>
    <message>
        <source>%1 genres</source>
        <translation>%1 件のジャンル</translation>
    </message>
    <message>
        <source>%1 corners</source>
        <translation>%1 件のコーナー</translation>
    </message>
</context>
</TS>
