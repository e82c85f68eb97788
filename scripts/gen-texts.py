#!/usr/bin/env python3
"""Writes src/text/Texts.h: every fixed text of Quorvel as GBK bytes beside its readable form.

Add a text by appending a line to TEXTS and running this script; never edit Texts.h by hand.
"""
import pathlib

CR = "\r\n"
TEXTS = [
    # --- table files and fields ---
    ("WatchedTable", "监控宝贝"),
    ("StockTable", "库存卡密"),
    ("DeliveredTable", "已发卡密"),
    ("SettingsTable", "配置"),
    ("TableFileSuffix", ".edb"),
    ("FieldItemName", "宝贝名称"),
    ("FieldItemNote", "宝贝备注"),
    ("FieldPurchaseLimit", "限拍件数"),
    ("FieldNeedsCards", "是否需要卡密信息"),
    ("FieldCardNumber", "宝贝卡号"),
    ("FieldCardPassword", "宝贝卡密"),
    ("FieldOrderNumber", "订单编号"),
    ("FieldBuyerNick", "买家旺旺"),
    ("FieldQuantity", "购买数量"),
    ("FieldSentCardNumber", "已发卡号"),
    ("FieldSentCardPassword", "已发卡密"),
    ("FieldSentRemark", "已发备注"),
    ("FieldDeliveredAt", "发货时间"),
    ("FieldSettingName", "配置名"),
    ("FieldSettingValue", "配置数据"),
    ("SettingImClientPath", "阿里旺旺核心文件路径"),
    # --- stored forms ---
    ("True", "真"),
    ("False", "假"),
    ("Yes", "是"),
    ("Year", "年"),
    ("Month", "月"),
    ("Day", "日"),
    ("Hour", "时"),
    ("Minute", "分"),
    ("Second", "秒"),
    ("MissingPassword", "0"),
    # --- start-up, notice and update check ---
    ("NoticeTitle", "软件通知"),
    ("UpdateTitle", "更新提示"),
    ("UpdatePromptHead", "检测到软件有更新！是否获取 Quorvel "),
    ("UpdatePromptMiddle", " 版本？" + CR + CR + "更新内容：" + CR),
    ("DeclinedTitle", "提示"),
    ("DeclinedText", "您选择了不更新，当前版本可能会出现未知错误或不稳定的情况，建议您尽快更新新版本！"),
    ("CheckedVersion", "1.0.0.1008"),
    ("CaptionVersion", "1.0.0.1009 (Build 2012-12-22 Release)"),
    ("CaptionVersionMarker", "{版本号}"),
    ("UpdateTipPath", "/svn/trunk/tip.txt"),
    ("UpdateVersionPath", "/svn/trunk/version.txt"),
    ("UpdateNotesPath", "/svn/trunk/updatetip.txt"),
    ("UpdateAddressPath", "/svn/trunk/upaddr.txt"),
    ("MakerPageUrl", "https://quorvel.net/"),
    ("AlreadyRunningTitle", "提示"),
    ("AlreadyRunningHead", "Quorvel 已经在运行，正在使用数据文件夹：" + CR),
    ("AlreadyRunningTail", CR + CR + "同一个数据文件夹只能运行一个 Quorvel，以免同一订单发货两次。请使用已经打开的 Quorvel 窗口。"),
    # --- IM client ---
    ("ImMissingText", "您如果需要使用自动发货功能，请先安装 阿里旺旺(卖家版)"),
    ("ErrorTitle", "错误"),
    ("ImRegistryKey", "aliim\\Shell\\Open\\Command"),
    ("ImDownloadUrl", "https://wangwang.taobao.com/"),
    ("ChatUrlHead", " aliim:sendmsg?uid=cntaobao"),
    ("ChatUrlTo", "&touid=cntaobao"),
    ("ChatWindowClass", "StandardFrame"),
    ("ChatTitleJoin", " - "),
    ("SellerNickStart", "亲爱的<b>"),
    ("SellerNickEnd", "</b>"),
    # --- delivery text ---
    ("DeliveryHead", "您购买的 "),
    ("DeliveryHeadTail", " 卡号信息如下" + CR + CR),
    ("DeliveryCardNumber", "卡号："),
    ("DeliveryCardPassword", " 卡密："),
    ("DeliveryClosing", CR + CR + "请尽快确认收货：奖励掌柜贱笑问候一枚！"),
    ("LineBreak", CR),
    # --- delivery journal: errors kept with an order, the page 发货日志 ---
    ("JournalErrorNick", "读不到卖家昵称"),
    ("JournalErrorHandover", "旺旺未能接收消息"),
    ("JournalErrorImDown", "旺旺本轮未响应，未再尝试"),
    ("JournalErrorNoRecords", "已发卡密中找不到该订单的卡密"),
    ("JournalErrorConsignNoAnswer", "发货请求无应答："),
    ("JournalErrorConsignStatus", "发货请求失败，状态码 "),
    ("JournalErrorConsignLogin", "发货请求返回登录页，登录已失效"),
    ("JournalErrorStillListed", "发货后订单仍在待发货列表中"),
    ("JournalErrorBeforeJournal", "发货日志之前的订单，历史不明"),
    ("TabJournal", "发货日志"),
    ("JournalStateAllotted", "已取卡，待发消息"),
    ("JournalStateMessaged", "已发消息，待确认发货"),
    ("JournalStateShipped", "已发货"),
    ("JournalStateLeftList", "已离开待发货列表"),
    ("JournalStateNeedsSeller", "需要卖家处理"),
    ("JournalStateDoneByHand", "已手动处理"),
    ("JournalColumnTime", "时间"),
    ("JournalColumnOrder", "订单编号"),
    ("JournalColumnItem", "宝贝名称"),
    ("JournalColumnBuyer", "买家旺旺"),
    ("JournalColumnQuantity", "数量"),
    ("JournalColumnState", "状态"),
    ("JournalColumnAttempts", "尝试次数"),
    ("JournalColumnError", "最近错误"),
    ("JournalFilterLabel", "状态筛选："),
    ("JournalFilterAll", "全部"),
    ("JournalFilterOpen", "未完成"),
    ("JournalResendButton", "补发"),
    ("JournalDoneButton", "标记为已处理"),
    ("JournalHistoryButton", "查看记录"),
    ("JournalResendTitle", "补发确认"),
    ("JournalResendPrompt", "把该订单已记录的卡密再次发送给买家 "),
    ("JournalResendPromptTail", " 吗？"),
    ("JournalResendDone", "补发的消息已交给旺旺。"),
    ("JournalResendFailed", "补发失败："),
    ("JournalDoneTitle", "标记为已处理"),
    ("JournalDonePrompt", "标记后不再自动重试该订单。确定吗？"),
    ("JournalHistoryTitle", "订单记录 "),
    ("JournalNoSelection", "请先选择一个订单。"),
    ("JournalUnusable", "发货日志文件无法使用，自动发货已暂停："),
    ("JournalEventAllotted", "取卡并记录"),
    ("JournalEventAttempt", "再次尝试"),
    ("JournalEventHandedOver", "消息已交给旺旺"),
    ("JournalEventMessageFailed", "消息未发出"),
    ("JournalEventConsigned", "发货请求成功"),
    ("JournalEventConsignFailed", "发货请求失败"),
    ("JournalEventAbsent", "不在待发货列表中"),
    ("JournalEventShipped", "确认已发货"),
    ("JournalEventLeftList", "已离开待发货列表"),
    ("JournalEventNeedsSeller", "重试用尽，需要卖家处理"),
    ("JournalEventBeforeJournal", "发货日志之前的订单"),
    ("JournalEventClockBack", "时钟回拨，重试时间已调整"),
    ("JournalEventResent", "卖家补发"),
    ("JournalEventDoneByHand", "卖家标记为已处理"),
    ("JournalEventStillListed", "发货后仍在列表中"),
    # --- order page ---
    ("MdashEntity", "&mdash;"),
    ("EmDash", "—"),
    ("TitlePattern", '<a style="line-height:16px;" target="_blank" title="(.*?)"'),
    ("UnitPricePattern", '<li class="total">' + CR + " " * 16 + "\t" * 4 + " " * 4 + "\t"
     + "(.*?)× .*?" + CR + " " * 16 + "\t" * 4 + " " * 4 + "</li>"),
    ("TradeStatusPattern", '<strong class="J_TradeStatus status .*?">(.*?)</strong>'),
    ("BuyerNickPattern", '<span class="ww ww:token" ww:params="nick=(.*?)&amp;'),
    ("OrderNumberPattern", '<span class="order-number">订单编号：(.*?)</span>'),
    ("QuantityPattern", '<li class="total">' + CR + " " * 16 + "\t" * 4 + " " * 4 + "\t"
     + ".*?× (.*?)" + CR + " " * 16 + "\t" * 4 + " " * 4 + "</li>"),
    ("OrderIdPattern", "order_id=(.*?)&"),
    # --- marketplace paths and form ---
    ("OrderListPath", "/user/order_list_new.htm"),
    ("BaseInfoPath", "/user/baseInfoSet.htm"),
    ("ConsignPathHead", "/user/consign_dummy.htm?trade_id="),
    ("ConsignOrderId", "&order_id="),
    ("ConsignBody", "source=&callUrl=&action=user%2Fconsign_action&event_submit_do_dummy=anything"
     "&_fmw.n._0.g=%C4%FA%BF%C9%D2%D4%D4%DA%B4%CB%CA%E4%C8%EB%B1%B8%CD%FC%D0%C5%CF%A2%A3%A8"
     "%BD%F6%C2%F4%BC%D2%D7%D4%BC%BA%BF%C9%BC%FB%A3%A9%A1%A3"),
    ("ConsignMemo", "您可以在此输入备忘信息（仅卖家自己可见）。"),
    ("LoginMarkerQuick", "quicklogin"),
    ("LoginMarkerMyTaobao", "my_taobao"),
    # --- HTTP engine ---
    ("UserAgent", "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)"),
    ("AcceptProbe", "Accept: "),
    ("AcceptLine", "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
     "application/x-shockwave-flash, application/vnd.ms-excel, application/vnd.ms-powerpoint, "
     "application/msword, */*" + CR),
    ("RefererProbe", "Referer: "),
    ("AcceptLanguageProbe", "Accept-Language: "),
    ("AcceptLanguageLine", "Accept-Language: zh-cn" + CR),
    ("ContentTypeProbe", "Content-Type: "),
    ("ContentTypeLine", "Content-Type: application/x-www-form-urlencoded" + CR),
    ("ContentLengthProbe", "Content-Length:"),
    ("CookieLineHead", "Cookie: "),
    ("SetCookieMarker", "Set-Cookie:"),
    ("SetCookieLineMarker", "Set-Cookie"),
    # --- the window: header band and tabs ---
    ("ProductTitle", "Quorvel"),
    ("StatusRunTime", "运行时间："),
    ("StatusRunTimeValue", "00:00:00"),
    ("StatusDelivered", "成功发货："),
    ("StatusDeliveredValue", "0 件"),
    ("StatusTurnover", "交易金额："),
    ("StatusTurnoverValue", "0 元"),
    ("TabLogin", "登陆淘宝帐号(支持旺旺在线一键登录)"),
    ("TabLoggedIn", "店铺发货设置"),
    ("TabDelivered", "已发卡密"),
    ("TabStock", "卡密管理"),
    ("TabHelp", "软件帮助"),
    # --- page 0 ---
    ("NameNotice", "★ 注意：添加到列表的商品名称必须与您店铺中的商品名称完全一致，否则将不能正常发货"),
    ("NameLabel", "商品名称："),
    ("NameHint", " → 在此处输入需要添加监视的商品名称"),
    ("AddToListButton", "添加到列表"),
    ("WatchColumnName", "自动发货商品名称(勾选后将自动发货)"),
    ("WatchColumnState", "监视状态"),
    ("RenameButton", "更改名称"),
    ("DeleteItemButton", "删除商品"),
    ("WelcomeLabel", " ★ 欢迎各位卖家一起完善,能让它帮助更多的淘宝新手卖家"),
    ("ItemPanelHeader", " 宝贝属性设置"),
    ("ItemPanelLabels", "宝贝备注：" + CR + CR + CR + "限拍数量：" + CR + CR + CR + "需要卡密："),
    ("DeliveryPanelHeader", " 自动发货设置"),
    ("IntervalLabel", "订单扫描间隔(秒)："),
    ("AutoDeliveryCheck", "开启自动发货"),
    ("StatusGroup", "状态"),
    ("DeliveryOff", "未开启自动发货功能"),
    ("DeliveryOnHead", "自动发货扫描时间："),
    ("DeliveryOnTail", " 秒"),
    ("ApplyButton", "设置"),
    ("WithCards", "在线卡密"),
    ("WithoutCards", "无需卡密"),
    ("DuplicateItemText", "宝贝已存在监控列表！"),
    ("FailedTitle", "失败"),
    ("RenameFailedText", "修改宝贝信息出错！未知原因！"),
    ("RenamePromptTail", " - 请输入新的宝贝名称"),
    ("RenameTitle", "宝贝名称修改"),
    # --- page 2 ---
    ("ChooserLabel", "发货宝贝："),
    ("EntryPanelHeader", " 卡密入库设置"),
    ("CardHint", " → 在此处输入需要添加入库的卡密以及卡号" + CR + "格式：" + CR + "卡密 卡号" + CR
     + "卡密1 卡号1" + CR + "卡密2 卡密2" + CR + "注：就算没有卡密，也要填0"),
    ("AddStockButton", "增加入库"),
    ("StockPanelHeader", " 库存卡密管理"),
    ("StockColumnNumber", "卡号"),
    ("StockColumnPassword", "卡密"),
    ("StockColumnId", "Sqlid"),
    ("DeleteStockButton", "删除库存"),
    ("EditNumberButton", "修改卡号"),
    ("EditPasswordButton", "修改卡密"),
    # --- card keys in and out: duplicates, import from a file, export, editing a card ---
    ("ImportFileButton", "从文件导入..."),
    ("ExportButton", "导出..."),
    ("StoreButton", "入库"),
    ("StoreAnywayButton", "仍然入库"),
    ("CancelButton", "取消"),
    ("StockBoxTitle", "卡密入库"),
    ("ExportTitle", "导出"),
    ("ImportFileFilter", "卡密文件 (*.txt *.csv);;所有文件 (*)"),
    ("ExportFileFilter", "CSV 文件 (*.csv)"),
    ("ExportStockFileName", "库存卡密.csv"),
    ("ExportDeliveredFileName", "已发卡密.csv"),
    ("StoredHead", "已入库 "),
    ("StoredTail", " 张卡密。"),
    ("DuplicatesHead", "重复 "),
    ("DuplicatesTail", " 张，未入库："),
    ("MoreDuplicatesHead", "……另有 "),
    ("MoreLinesTail", " 行未列出。"),
    ("LineHead", "第 "),
    ("LineTail", " 行"),
    ("CardNumberLabel", "卡号 "),
    ("CardPasswordLabel", " 卡密 "),
    ("ListColon", "："),
    ("InStockUnder", "已在库存中，宝贝："),
    ("DeliveredTo", "已发给买家 "),
    ("DeliveredOn", "，发货时间 "),
    ("DeliveredOrder", "，订单 "),
    ("RepeatsLineHead", "与本次第 "),
    ("RepeatsLineTail", " 行重复"),
    ("PreviewFile", "文件："),
    ("PreviewEncoding", "编码："),
    ("PreviewItem", "入库到宝贝："),
    ("PreviewCards", "可读取的卡密："),
    ("PreviewNew", "其中可入库："),
    ("PreviewDuplicates", "其中重复："),
    ("PreviewUnreadable", "无法读取的行："),
    ("CountUnit", " 张"),
    ("LinesUnit", " 行"),
    ("EncodingUtf8", "UTF-8"),
    ("EncodingUtf8Bom", "UTF-8（带 BOM）"),
    ("EncodingGbk", "GBK"),
    ("NoCardNumber", "卡号为空"),
    ("NoPassword", "卡密为空"),
    ("NotGbkLine", "含有无法保存的字符"),
    ("RefusedUnreadable", "无法读取这个文件，未导入任何卡密。"),
    ("RefusedTooLarge", "文件超过 100 MB，未导入任何卡密。"),
    ("RefusedBinary", "这不是文本文件，未导入任何卡密。"),
    ("RefusedNotText", " 行既不是 UTF-8 也不是 GBK 文本，未导入任何卡密。"),
    ("RefusedLineTooLong", " 行超过 4 KB，未导入任何卡密。"),
    ("RefusedFieldTooLong", " 行的卡号或卡密超过字段长度，未导入任何卡密。"),
    ("NoCardsInFile", "文件中没有可入库的卡密。"),
    ("ChooseItemFirst", "请先选择发货宝贝。"),
    ("StockCannotOpen", "库存卡密表无法打开，未入库任何卡密。"),
    ("StockReadOnly", "库存卡密表是只读的，未入库任何卡密。"),
    ("StockBusy", "库存卡密表正被其他程序使用，未入库任何卡密，请稍后再试。"),
    ("DeliveredUnavailable", "已发卡密表无法打开，无法检查重复卡密，未入库任何卡密。"),
    ("FieldTooLongCard", "卡号或卡密超过字段长度，未入库任何卡密。"),
    ("StockWriteFailed", "写入库存卡密表失败，未入库任何卡密。"),
    ("ChooseCardFirst", "请先在库存列表中选择一张卡密。"),
    ("EditNumberPrompt", "请输入新的卡号："),
    ("EditPasswordPrompt", "请输入新的卡密："),
    ("CardGone", "这张卡密已被自动发货取走，没有修改。"),
    ("EditDuplicate", "修改后的卡密与已有卡密重复，没有修改："),
    ("EditReadOnly", "库存卡密表是只读的，没有修改。"),
    ("EditBusy", "库存卡密表正被其他程序使用，没有修改，请稍后再试。"),
    ("EditFailed", "修改失败，没有修改。"),
    ("ExportDateRangePrompt", "导出这段日期内发货的记录："),
    ("ExportedHead", "已导出 "),
    ("ExportedMiddle", " 条记录到："),
    ("ExportFailed", "无法写入这个文件，没有导出。"),
    ("DeliveredReadFailed", "已发卡密表无法打开，没有导出。"),
    ("DateFromLabel", "从："),
    ("DateToLabel", "到："),
    ("OkButton", "确定"),
    ("ListIndent", "　　"),
    ("DeliveredUncheckedQuestion", "已发卡密表无法打开，无法检查这些卡密是否重复。要不检查就入库吗？"),
    ("RepeatedInPaste", "在本次输入中重复"),
    ("MoreCardsTail", " 张未列出。"),
    ("StockExportCannotOpen", "库存卡密表无法打开，没有导出。"),
    ("StoreAnywayHint", "如果这些卡密是有意重复出售的共享卡密，请点“仍然入库”。"),
    # --- alerts: settings, pass status, conditions, webhook, dialog ---
    ("OrderMarkupNumber", "订单编号"),
    ("OrderMarkupId", "order_id="),
    ("SettingStockAlertLevel", "库存提醒数量"),
    ("SettingAlertUrl", "提醒网址"),
    ("DefaultStockAlertLevel", "5"),
    ("PassRead", " 读到 "),
    ("PassDelivered", " 单，发货 "),
    ("PassShort", " 单，缺货 "),
    ("PassFailed", " 单，失败 "),
    ("PassTail", " 单"),
    ("WarningHead", "警告："),
    ("ListJoin", "、"),
    ("NoteJoin", "；"),
    ("ConditionLoggedOut", "登录失效"),
    ("ConditionPageUnreadable", "页面异常"),
    ("ConditionImFailing", "旺旺异常"),
    ("ConditionWaitingForStock", "缺货"),
    ("ConditionLowStock", "库存低"),
    ("ConditionNeedsSeller", "待人工处理"),
    ("AlertLoggedOut", "登录已失效，读不到待发货订单，请在 Quorvel 中重新登录淘宝"),
    ("AlertLoggedOutClear", "已重新登录，订单读取恢复正常"),
    ("AlertPageUnreadable", "订单页面无法识别（网页可能已改版），没有发货"),
    ("AlertPageUnreadableClear", "订单页面恢复识别"),
    ("AlertImFailing", "阿里旺旺连续 3 条消息没有发出，请检查旺旺是否在线"),
    ("AlertImFailingClear", "阿里旺旺恢复发送消息"),
    ("AlertWaitingHead", "缺货，订单等待补货："),
    ("AlertNeeded", "，需要 "),
    ("AlertInStock", " 个，库存 "),
    ("AlertUnit", " 个"),
    ("AlertWaitingClearHead", "不再缺货："),
    ("AlertLowHead", "库存不足："),
    ("AlertRemaining", "，剩余 "),
    ("AlertLevelHead", " 个（提醒数量 "),
    ("AlertLevelTail", "）"),
    ("AlertLowClearHead", "库存已补充："),
    ("AlertNow", "，现有 "),
    ("AlertNeedsSellerHead", "订单需要卖家处理："),
    ("AlertRepeatHead", "仍未恢复："),
    ("AlertContentHead", "Quorvel 提醒（卖家 "),
    ("AlertContentMiddle", "）："),
    ("AlertUnknownNick", "未知"),
    ("AlertTestText", "这是一条测试提醒，收到说明提醒网址可用"),
    ("AlertTrayTitle", "Quorvel 提醒"),
    ("WebhookGivenUp", "提醒发送失败："),
    ("WebhookSent", "测试提醒已发送"),
    ("WebhookBadUrl", "提醒网址不是 http(s) 地址"),
    ("WebhookNoAnswer", "连不上或超时"),
    ("WebhookBadStatus", "对方回答 HTTP "),
    ("WebhookRefused", "对方拒收："),
    ("WebhookQueueFull", "提醒太多，较早的提醒已丢弃"),
    ("AlertSettingsButton", "提醒设置"),
    ("AlertSettingsTitle", "提醒设置"),
    ("AlertLevelLabel", "库存提醒数量："),
    ("AlertLevelHint", "每个宝贝库存降到这个数量时提醒，0 为不提醒"),
    ("AlertUrlLabel", "提醒网址："),
    ("AlertUrlHint", "群机器人的 Webhook 地址，留空则只在桌面提醒"),
    ("SendTestButton", "发送测试提醒"),
    ("SaveButton", "保存"),
    ("TestSending", "正在发送测试提醒……"),
    ("SettingsSaveFailed", "提醒设置保存失败：配置.edb 无法写入"),
    ("StockCountHead", "库存："),
    ("WatchColumnStock", "库存"),
    # --- the shop at a glance: header figures, statistics, search, help ---
    ("ExportSortableTime", "发货时间(可排序)"),
    ("TimeUnknown", "时间未知"),
    ("TabStats", "经营统计"),
    ("UnitKeys", "件"),
    ("UnitOrders", "单"),
    ("UnitYuan", "元"),
    ("StatsToday", "今日"),
    ("StatsWeek", "本周"),
    ("StatsMonth", "本月"),
    ("StatsOrders", "订单数"),
    ("StatsKeys", "卡密数"),
    ("StatsAmount", "交易金额(元)"),
    ("StatsAllItems", "全部商品"),
    ("StatsItemLabel", "商品："),
    ("StatsChartTitle", "近 30 天"),
    ("StatsUnknownNote", "发货时间无法识别（时间未知）的记录 %1 条，不计入图表；"),
    ("StatsNotNumberNote", "%1 单金额不是数字，按 0 计；"),
    ("StatsMissingNote", "%1 单发货时尚未记录金额，按 0 计；"),
    ("StatsColumnItem", "商品"),
    ("StatsColumnRate", "近 7 天日均"),
    ("StatsColumnStock", "库存"),
    ("StatsColumnRunway", "预计售罄"),
    ("WatchColumnRunway", "可售天数"),
    ("RunwayDays", "约 %1 天后售罄"),
    ("RunwayShortDays", "约 %1 天"),
    ("RunwayUnderADay", "不足 1 天"),
    ("RunwayNoSales", "近 7 天无销量"),
    ("SearchLabel", "搜索："),
    ("SearchHint", "订单编号 / 买家 / 宝贝 / 卡号"),
    ("SearchFound", "找到 %1 条"),
    ("SearchAll", "共 %1 条"),
    ("ItemLevelLabel", "库存提醒："),
    ("ItemLevelHint", "这个宝贝的库存提醒数量，留空则用提醒设置里的数量"),
    ("HelpGuide", "<h3>软件帮助</h3><p><b>店铺发货设置</b>：在“商品名称”里输入店铺中宝贝的标题（必须与店铺完全一致），按回车或点“添加到列表”。选中一个宝贝，在右边“宝贝属性设置”里填写备注、限拍数量、是否需要卡密，以及这个宝贝自己的库存提醒数量（留空则用提醒设置里的统一数量）。列表里的“库存”和“可售天数”按最近 7 天的发货速度估算还能卖几天。</p><p><b>自动发货</b>：勾选“开启自动发货”，填写扫描间隔（秒），点“设置”。之后每隔这段时间，软件读取店铺里等待发货的订单，对列表中的宝贝取出购买数量那么多的卡密，先记入“已发卡密”，再通过阿里旺旺发给买家，最后在店铺里标记发货。一张订单只会发一次卡密。</p><p><b>重试与提醒</b>：旺旺没有发出或发货标记没有成功的订单，会在之后的扫描里再试；多次仍不成功时，订单在“发货日志”里标为需要处理，由您决定补发或手动处理。登录失效、缺货、库存不足等情况会在“自动发货设置”下方用红字提示，并可在“提醒设置”里填写网址，把提醒发到手机。</p><p><b>已发卡密</b>：每一个发出的卡密，最新的在最上面。按 Ctrl+F 可按订单编号、买家、宝贝或卡号搜索；“导出”可把一段日期的记录存为表格文件。</p><p><b>卡密管理</b>：选择宝贝，每行粘贴一组“卡号 卡密”，点“增加入库”；也可以从文件导入。已在库存或已发过的卡密不会重复入库。</p><p><b>发货日志</b>：每张订单走到了哪一步（已取卡密、已发消息、已发货），试了几次，最后一次出错的原因。</p><p><b>经营统计</b>：今天、本周、本月的订单数、卡密数和交易金额，近 30 天的走势图，可按宝贝查看。</p><p><b>数据在哪里</b>：所有数据都在程序旁边的 data 文件夹里：监控宝贝.edb（宝贝列表）、库存卡密.edb（库存）、已发卡密.edb（发货记录）、配置.edb（旺旺路径和提醒设置）、发货进度.db（发货日志）、程序设置.db（软件自己的设置）。</p><p><b>备份与恢复</b>：先关闭软件，再把整个 data 文件夹复制到别处（U 盘或网盘）即为备份；恢复时同样先关闭软件，把备份的文件复制回 data 文件夹。请不要在软件运行时复制或替换这些文件。</p>"),
]


def c_literal(data: bytes) -> str:
    out = []
    prev_hex = False
    for b in data:
        ch = chr(b)
        if b < 0x20 or b >= 0x7F or ch in '"\\?':
            if ch == '"' or ch == "\\":
                out.append("\\" + ch)
                prev_hex = False
                continue
            if ch == "?":
                out.append("\\?")
                prev_hex = False
                continue
            out.append("\\x%02X" % b)
            prev_hex = True
        else:
            if prev_hex and ch in "0123456789abcdefABCDEF":
                out.append('" "')
            out.append(ch)
            prev_hex = False
    return '"' + "".join(out) + '"'


def readable_literal(text: str) -> str:
    """The UTF-8 form as it reads, only control characters, quotes and backslashes escaped."""
    out = []
    for ch in text:
        if ch in '"\\':
            out.append("\\" + ch)
        elif ch == "\r":
            out.append("\\r")
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\t":
            out.append("\\t")
        elif ch == "?":
            out.append("\\?")
        else:
            out.append(ch)
    return '"' + "".join(out) + '"'


def main() -> None:
    root = pathlib.Path(__file__).resolve().parent.parent
    lines = [
        "// Generated by scripts/gen-texts.py: every fixed text of Quorvel, GBK bytes beside the",
        "// readable UTF-8 form. Edit the script, not this file.",
        "#pragma once",
        "",
        "#include <string_view>",
        "",
        "namespace quorvel::text {",
        "",
        "struct FixedText {",
        "    std::string_view gbk;  // the bytes the system stores, sends and compares",
        "    std::string_view utf8; // the same text, readable",
        "    constexpr operator std::string_view() const { return gbk; }",
        "};",
        "",
    ]
    names = set()
    for name, text in TEXTS:
        assert name not in names, name
        names.add(name)
        gbk = text.encode("gbk")
        lines.append(f"inline constexpr FixedText k{name}{{{c_literal(gbk)},")
        lines.append(f"    {readable_literal(text)}}};")
    lines += ["", "// Every text above, for the test that checks the bytes against a conversion.",
              "inline constexpr FixedText kAllFixedTexts[] = {"]
    lines += [f"    k{name}," for name, _ in TEXTS]
    lines += ["};", "", "} // namespace quorvel::text", ""]
    (root / "src/text/Texts.h").write_text("\n".join(lines), encoding="utf-8")


if __name__ == "__main__":
    main()
