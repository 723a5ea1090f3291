-- Every name each class table of the client, ui-extension and xui families
-- holds, written out by hand from the classes' binding tables (never taken
-- from the declarations the bindings are generated from, so that a name
-- dropped, added or misspelt there is seen here), with the kind of each name
-- and the argument counts it accepts; then the engine's tables as far as the
-- game adds to them, and the engine names its scripts call.
--
-- A name's entry gives its kind, the count its wrong-count text names as
-- expected, and the largest count any of its forms accepts (the expected one
-- when left out); the walk calls it with one more than that.
--   method        obj:name(...), the generated method text
--   static        Class:name(...), one form: the single-form static text
--   overloaded    Class:name(...), several forms: the overloaded static text
--   new           Class:new(...), the method text naming the class
--   handler       obj:name(fn), hand-written: the handler text
--   classHandler  Class:name(fn), hand-written, checking the class table
--   listener      obj:name(fn), an xui listener: the handler text, its own raised texts
-- Hand-written handlers give their binding's family ("client" or "cocos2dx").
-- No name accepts any count whatever: each has a count that no form takes.
local function kind(k)
    return function(expect, most) return { kind = k, expect = expect, most = most or expect } end
end
local method, static, overloaded, new = kind("method"), kind("static"), kind("overloaded"), kind("new")
local function handler(family, count) return { kind = "handler", family = family, expect = count, most = count } end
local function classHandler(family, count) return { kind = "classHandler", family = family, expect = count, most = count } end
local listener = { kind = "listener", family = "cocos2dx", expect = 1, most = 1 }

local M = {}

-- The client family: global tables, bindings named lua_client_<Class>_<name>.
M.client = {
    { class = "AdapterToLua", type = "AdapterToLua", names = {
        GetGameScene = static(0), _and = static(2), _lshift = static(2), _merge64 = static(2),
        _not = static(1), _or = static(2), _rshift = static(2), _xor = static(2),
        clearHandler = method(0), clearUnusedAnimate = static(1), destroyInstance = static(0),
        endGame = static(0, 1), getDataCache = method(1), getInstance = static(0),
        getRefCount = static(0), jsonCall = static(3), makeGray = static(2), restart = static(0),
        setAnimateDelayClearTime = static(1), setDataCache = method(2), testDump = static(0),
        utf8CharCount = static(1), utf8FontCount = static(1), utf8TruncateByByteCount = static(2),
        utf8TruncateByFontCount = static(2),
        setUpdateHandler = handler("cocos2dx", 1), setStopHandler = handler("cocos2dx", 1),
        setJsonCallback = classHandler("cocos2dx", 1),
    } },
    { class = "AnimateSprite", type = "AnimateSprite", base = "cc.Sprite", names = {
        cancelUseViewRect = method(0), create = overloaded(0, 5), draw = method(3),
        getCurrFrame = method(0), getCurrLoop = method(0), getElapsed = method(0),
        getFrameInterval = method(0), getHeight = method(0), getLoops = method(0),
        getTotalCount = method(0), isClick = method(2), isFlipX = method(0),
        isPauseLastFrame = method(0), isStart = method(0), isUpdateCallback = method(0),
        new = new(0), setAnimate = method(5), setElapsed = method(1), setFrameInterval = method(1),
        setIsFlipX = method(1), setIsPauseLastFrame = method(1), setIsUpdateCallback = method(1),
        setLoops = method(1), setStart = method(0), setStop = method(0), setTexture = method(1),
        setViewRect = method(1),
        addEventListener = handler("cocos2dx", 1),
    } },
    { class = "GameMap", type = "cc.GameMap", base = "cc.Ref", names = {
        cleanUp = method(0), create = static(1), findPath = method(3), getCameraScale = method(0),
        getFindPathPoint = method(1), getIgnoreBlock = method(0), getLineEndPoint = method(4),
        getLogicHeight = method(0), getLogicWidth = method(0), getZoneInfo = method(2),
        load = method(1), resetZoneInfo = method(2), setCameraScale = method(1),
        setIgnoreBlock = method(1), setViewCenterPoint = method(2), setZoneInfo = method(3),
        update = method(1),
    } },
    { class = "GameNetManager", type = "GameNetManager", base = "cc.Ref", names = {
        connect = method(2, 3), connectAsyn = method(2, 3), connectAsynInt = method(2, 3),
        connectInt = method(2, 3), destroyInstance = static(0), disconnect = method(1),
        getInstance = static(0), getPeerName = method(1), listen = method(2, 3), send = method(4),
        start = method(0), stop = method(0), update = method(1),
        setRecvHandler = handler("client", 1), setDisconnectHandler = handler("client", 1),
        setConnectHandler = handler("client", 1),
    } },
    { class = "GameScene", type = "cc.GameScene", base = "cc.Scene", names = {
        GetViewRect = method(0), SetViewRect = method(1), addChild = method(3),
        addChildToRenderGroup = method(2), create = static(0), ensureRenderGroup = method(1),
        getRenderGroup = method(1), getWorldSize = method(0), init = method(0),
        screenToWorld = method(1), setCameraScale = method(1), setWorldSize = method(1),
        worldToScreen = method(1),
    } },
    { class = "HttpTask", type = "HttpTask", base = "cc.Ref", names = {
        new = new(0), update = method(0),
    } },
    { class = "HttpDownloader", type = "HttpDownloader", base = "HttpTask", names = {
        addRequest = method(3), create = static(0), delRequest = method(1),
        getDownloadSize = method(0), getDownloadSpeed = method(0), new = new(0),
        setCallback = handler("client", 1),
    } },
    { class = "HttpRequester", type = "HttpRequester", base = "HttpTask", names = {
        addRequest = method(3), create = static(0), new = new(0),
        setCallback = handler("client", 1),
    } },
    { class = "HttpUploader", type = "HttpUploader", base = "HttpTask", names = {
        addRequest = method(3), create = static(0), delRequest = method(1),
        getUploadSize = method(0), getUploadSpeed = method(0), new = new(0),
        setCallback = handler("client", 1),
    } },
    { class = "MsgHandler", type = "MsgHandler", base = "cc.Ref", names = {
        GetRecvMsgType = method(0), GetSendMsgType = method(0), ReadChar = method(0),
        ReadDouble = method(0), ReadFloat = method(0), ReadInt = method(0), ReadLL = method(0),
        ReadResult = method(0), ReadShort = method(0), ReadStr = method(0), ReadStrN = method(1),
        ReadUChar = method(0), ReadUInt = method(0), ReadUShort = method(0), Send = method(1),
        SetRecvMsg = method(3), SetSendMsgType = method(1), WriteBegin = method(0),
        WriteChar = method(1), WriteDouble = method(1), WriteFloat = method(1), WriteInt = method(1),
        WriteLL = method(1), WriteShort = method(1), WriteStr = method(1), WriteStrN = method(2),
        WriteUChar = method(1), WriteUInt = method(1), WriteUShort = method(1),
        destroyInstance = static(0), getInstance = static(0),
    } },
    { class = "ParticleSystemCommon", type = "cc.ParticleSystemCommon", base = "cc.ParticleSystemQuad", names = {
        create = static(1), getNodeToWorldTransform = method(0),
    } },
    { class = "RenderGroup", type = "cc.RenderGroup", base = "cc.Node", names = {
        canMove = method(0), create = static(1), getGroupID = method(0), new = new(1),
        setCanMove = method(1), setNeedSort = method(1), sortAllChildren = method(0),
    } },
    { class = "ResourceMgr", type = "ResourceMgr", base = "cc.Ref", names = {
        abortAsyncLoad = method(2), clearUnused = method(1), destroyInstance = static(0),
        getInstance = static(0), loadPlist = method(1), releasePlist = method(1, 3),
        setDelayClearTime = method(1), setDownloadUrl = method(1),
        asyncLoadTexture = handler("cocos2dx", 2), asyncLoadPlist = handler("cocos2dx", 2),
    } },
    { class = "UtilEx", type = "UtilEx", names = {
        checkFile = static(3), copyFile = static(2), decode = static(1), encode = static(1),
        fileSize = static(1), getDataPath = static(0), getDirectory = static(1),
        getFileKey = static(2), getTempFile = static(1), initPath = static(0),
        loadScript = static(1), makeDirectory = static(1), md5Data = static(1), md5File = static(1),
        moveFile = static(2), readText = static(1), readZipText = static(1),
        readZipXXText = static(1), removeFile = static(1), setSearchPaths = static(1),
        writeText = static(2),
    } },
}

-- The ui-extension family: tables in ccui, bindings named lua_ui_extensions_<Class>_<name>.
M.ui_extensions = {
    { class = "ccui.Joystick", type = "ccui.Joystick", base = "ccui.Widget", names = {
        create = overloaded(0, 3), hitTest = method(1), loadBgTextures = method(1, 2),
        loadJoystickTextures = method(1, 2), loadTextures = method(2, 3), moveJoystick = method(2),
        new = new(0), onExecuteEventUpdate = method(1), onTouchBegan = method(2),
        onTouchCancelled = method(2), onTouchEnded = method(2), onTouchMoved = method(2),
        setEventInterval = method(1), setRadius = method(1), startExecuteUpdate = method(0),
        stopExecuteUpdate = method(0),
        addEventListener = handler("cocos2dx", 1),
    } },
    { class = "ccui.LoadingBarEx", type = "ccui.LoadingBarEx", base = "ccui.LoadingBar", names = {
        create = static(0), loadBgTexture = method(1, 2), new = new(0),
    } },
    { class = "ccui.RichTextEx", type = "ccui.RichTextEx", base = "ccui.RichText", names = {
        create = static(0), new = new(0), removeAllElements = method(0),
    } },
    { class = "ccui.TextFieldEx", type = "ccui.TextFieldEx", base = "ccui.TextField", names = {
        create = overloaded(0, 3), loadBgTexture = method(1, 2), new = new(0), setColor = method(1),
    } },
    { class = "ccui.ToggleButton", type = "ccui.ToggleButton", base = "ccui.Button", names = {
        create = overloaded(0, 4), new = new(0), setChecked = method(1),
    } },
}

-- The xui family: global tables, bindings named lua_xui_<Class>_<name>.
M.xui = {
    { class = "XWidget", type = "xui.XWidget", base = "cc.Node", names = {
        changeOnlyPropagate = method(1), getDescription = method(0), getHittedScale = method(0),
        getWidgetParent = method(0), isClippingEnabled = method(0), isContainsPoint = method(1),
        isEnabled = method(0), isFamilyEnabled = method(0), isFamilyVisible = method(0),
        isFlippedX = method(0), isFlippedY = method(0), isHitted = method(0),
        isHittedScale = method(0), isOnlyPropagate = method(0), isPropagateTouchEvent = method(0),
        isSwallowTouches = method(0), isTouchEnabled = method(0), resetLocalZOrder = method(0),
        setContentSize = method(1), setContentWH = method(2), setEnabled = method(1),
        setFlippedX = method(1), setFlippedY = method(1), setHittedScale = method(1),
        setIsHittedScale = method(1), setPropagateTouchEvent = method(1),
        setSwallowTouches = method(1), setTouchEnabled = method(1),
        addTouchEventListener = listener, addClickEventListener = listener,
        addLongTouchEventListener = listener,
    } },
    { class = "XRichText", type = "xui.XRichText", base = "xui.XWidget", names = {
        create = static(0), getDescription = method(0), getHorizontalAlignment = method(0),
        getInnerContainerSize = method(0), getMaxLine = method(0), getVerticalAlignment = method(0),
        getVerticalSpace = method(0), getinnerContainer = method(0), insertElement = method(2),
        isClippingContent = method(0), isIgnoreSize = method(0), pushBackElement = method(1),
        pushBackImage = method(2), refreshView = method(0), removeAllElements = method(0),
        removeElement = method(1), requestRefreshView = method(0),
        setHorizontalAlignment = method(1), setIgnoreSize = method(1), setMaxLine = method(1),
        setVerticalAlignment = method(1), setVerticalSpace = method(1),
    } },
    { class = "XRichElement", type = "xui.XRichElement", base = "cc.Ref", names = {
        getType = method(0),
    } },
    { class = "XImage", type = "xui.XImage", base = "xui.XWidget", names = {
        create = static(0, 2), create9Sprite = static(0, 3), getCapInsets = method(0),
        getDescription = method(0), getRenderer = method(0), getTextureRect = method(0),
        isGrey = method(0), isScale9Enabled = method(0), loadTexture = method(1, 2),
        setCapInsets = method(1), setContentSize = method(1), setGrey = method(1),
        setScale9Enabled = method(1), setTextureRect = method(1),
    } },
    { class = "XLayout", type = "xui.XLayout", base = "xui.XWidget", names = {
        create = overloaded(0, 2), getBackGroundColor = method(0),
        getBackGroundColorOpacity = method(0), getDescription = method(0),
        isClippingEnabled = method(0), removeAllChildrenExInner = method(0, 1),
        removeAllChildrenWithCleanup = method(1), setBackGroundColor = method(1),
        setBackGroundColorOpacity = method(1), setClippingEnabled = method(1),
    } },
    { class = "XScrollView", type = "xui.XScrollView", base = "xui.XLayout", names = {
        create = static(0, 1), getDescription = method(0), getInnerContainer = method(0),
        getInnerContainerSize = method(0), getInnerPosition = method(0),
        getScorllDirection = method(0), isBounceEnabled = method(0), jumpToBottom = method(0),
        jumpToBottomLeft = method(0), jumpToBottomRight = method(0), jumpToLeft = method(0),
        jumpToPercentBoth = method(1), jumpToPercentHorizontal = method(1),
        jumpToPercentVertical = method(1), jumpToPosition = method(1), jumpToPositionX = method(1),
        jumpToPositionY = method(1), jumpToRight = method(0), jumpToTop = method(0),
        jumpToTopLeft = method(0), jumpToTopRight = method(0), onEnter = method(0),
        onExit = method(0), removeAllChildrenExInner = method(0, 1), scrollToBottom = method(2),
        scrollToBottomLeft = method(2), scrollToBottomRight = method(2), scrollToLeft = method(2),
        scrollToPercentBoth = method(3), scrollToPercentHorizontal = method(3),
        scrollToPercentVertical = method(3), scrollToPosition = method(3),
        scrollToPositionX = method(3), scrollToPositionY = method(3), scrollToRight = method(2),
        scrollToTop = method(2), scrollToTopLeft = method(2), scrollToTopRight = method(2),
        setBounceEnabled = method(1), setInnerContainerSize = method(1),
        setScorllDirection = method(1),
        addScrollEventListener = listener,
    } },
    { class = "XScale9Sprite", type = "xui.XScale9Sprite", base = "cc.Node", names = {
        create = overloaded(3), createWithSpriteFrame = overloaded(1, 2),
        createWithSpriteFrameName = overloaded(1, 2), createWithTexture = static(3, 4),
        getCapInsets = method(0), getDescription = method(0), getTexture = method(0),
        getTextureRect = method(0), init = method(0), initWithFile = method(3),
        initWithSpriteFrame = method(1, 2), initWithSpriteFrameName = method(1, 2),
        initWithTexture = method(3, 4), isGrey = method(0), isTextureRectRotated = method(0),
        new = new(0), resizableSpriteWithCapInsets = method(1), setCapInsets = method(1),
        setGrey = method(1), setInsetBottom = method(1), setInsetLeft = method(1),
        setInsetRight = method(1), setInsetTop = method(1), setSpriteFrame = method(1),
        updateWithTexture = method(4),
    } },
    { class = "XRichElementText", type = "xui.XRichElementText", base = "xui.XRichElement", names = {
        create = static(3, 5), disableEffect = method(0), enableGlow = method(1),
        enableOutline = method(1, 2), enableShadow = method(0, 3), getTag = method(0),
        getType = method(0), getUnderLine = method(0), setTag = method(1), setUnderLine = method(1),
    } },
    { class = "XSlider", type = "xui.XSlider", base = "xui.XWidget", names = {
        create = overloaded(0, 4), create9Sprite = static(3, 7), getBallImage = method(0),
        getBarCapInsets = method(0), getBarImage = method(0), getDescription = method(0),
        getMaxPercent = method(0), getMinPercent = method(0), getPercent = method(0),
        getProgress = method(0), getProgressCapInsets = method(0), isBarScale9Enabled = method(0),
        isProgressScale9Enabled = method(0), loadTextureBall = method(1, 2),
        loadTextureBar = method(1, 2), loadTextureProgress = method(1, 2),
        setBarCapInsets = method(1), setBarScale9Enabled = method(1), setContentSize = method(1),
        setMaxPercent = method(1), setMinPercent = method(1), setPercent = method(1),
        setProgressCapInsets = method(1), setProgressScale9Enabled = method(1),
        addSliderEventListener = listener,
    } },
    { class = "XRichElementImage", type = "xui.XRichElementImage", base = "xui.XRichElement", names = {
        create = static(1, 2), getTag = method(0), getType = method(0), setTag = method(1),
    } },
    { class = "XLoadingBar", type = "xui.XLoadingBar", base = "xui.XWidget", names = {
        create = overloaded(0, 2), getCapInsets = method(0), getDescription = method(0),
        getPercent = method(0), getRendererPercent = method(0), isScale9Enabled = method(0),
        loadBgTexture = method(1, 2), loadTexture = method(1, 2), setCapInsets = method(1),
        setContentSize = method(1), setPercent = method(1, 2), setScale9Enabled = method(1),
        addLoadingEventListener = listener,
    } },
    { class = "XEditBox", type = "xui.XEditBox", base = "xui.XImage", names = {
        create = static(2, 4), getAdjustHeight = method(0), getDescription = method(0),
        getHorizontalAlignment = method(0), getInputFlag = method(0), getInputMode = method(0),
        getMaxLength = method(0), getPlaceHolder = method(0), getReturnType = method(0),
        getText = method(0), getVerticalAlignment = method(0), new = new(0),
        setAnchorPoint = method(1), setFont = method(2), setFontColor = method(1),
        setHorizontalAlignment = method(1, 2), setInputFlag = method(1), setInputMode = method(1),
        setMaxLength = method(1), setPlaceHolder = method(1), setPlaceholderFont = method(2),
        setPlaceholderFontColor = method(1), setPosition = method(1, 2), setReturnType = method(1),
        setText = method(1), setVerticalAlignment = method(1, 2), setVisible = method(1),
        addEditBoxEventListener = listener,
    } },
    { class = "XButton", type = "xui.XButton", base = "xui.XWidget", names = {
        create = overloaded(0, 4), create9Sprite = static(1, 5), getCapInsets = method(0),
        getDescription = method(0), getDisabledImage = method(0), getNormalImage = method(0),
        getSelectedImage = method(0), getTitleColor = method(0), getTitleFontName = method(0),
        getTitleFontSize = method(0), getTitleLabel = method(0), getTitleText = method(0),
        isScale9Enabled = method(0), isToggle = method(0), isTogglePressed = method(0),
        loadTextureDisabled = method(1, 2), loadTextureNormal = method(1, 2),
        loadTextureSelected = method(1, 2), loadTextures = method(1, 4), setCapInsets = method(1),
        setContentSize = method(1), setScale9Enabled = method(1), setTitle = method(4),
        setTitleColor = method(1), setTitleFontName = method(1), setTitleFontSize = method(1),
        setTitleText = method(1), setToggle = method(1), setTogglePressed = method(1),
    } },
    { class = "XCheckBox", type = "xui.XCheckBox", base = "xui.XWidget", names = {
        create = overloaded(5, 6), getDescription = method(0), isSelected = method(0),
        loadTextureBgDisabled = method(1, 2), loadTextureBgNormal = method(1, 2),
        loadTextureBgSeleted = method(1, 2), loadTextureCrossDisabled = method(1, 2),
        loadTextureCrossNormal = method(1, 2), loadTextures = method(5, 6), setSelected = method(1),
    } },
    { class = "XRichElementCustom", type = "xui.XRichElementCustom", base = "xui.XRichElement", names = {
        create = static(1), getType = method(0),
    } },
    { class = "XText", type = "xui.XText", base = "xui.XWidget", names = {
        create = overloaded(0, 6), disableEffect = method(0), enableGlow = method(1),
        enableOutline = method(1, 2), enableShadow = method(0, 3), getContentSize = method(0),
        getDescription = method(0), getDimensions = method(0), getFontName = method(0),
        getFontSize = method(0), getHorizontalAlignment = method(0), getLabel = method(0),
        getString = method(0), getTextColor = method(0), getUnderLine = method(0),
        getVerticalAlignment = method(0), isIgnoreSize = method(0), isSystemFont = method(0),
        setColor = method(1), setDimensions = method(1), setFontName = method(1),
        setFontSize = method(1), setHorizontalAlignment = method(1), setIgnoreSize = method(1),
        setString = method(1), setTextColor = method(1), setUnderLine = method(1),
        setVerticalAlignment = method(1),
    } },
    { class = "XListView", type = "xui.XListView", base = "xui.XScrollView", names = {
        create = static(0, 1), getCurIndex = method(0), getDescription = method(0),
        getGravity = method(0), getIndex = method(1), getItem = method(1), getItems = method(0),
        getItemsInterval = method(0), getMargin = method(0), insertItem = method(2),
        moveFrontToLast = method(0), pushBackItem = method(1), pushFrontItem = method(1),
        refreshView = method(0), removeAllItems = method(0), removeFirstItem = method(0),
        removeItem = method(1), removeItemByIndex = method(1), removeLastItem = method(0),
        requestRefreshView = method(0), setGravity = method(1), setInnerContainerSize = method(1),
        setItemsInterval = method(1), setMargin = method(1), setScorllDirection = method(1),
        addListEventListener = listener,
    } },
    { class = "XJoystick", type = "xui.XJoystick", base = "xui.XWidget", names = {
        create = overloaded(0, 3), getDescription = method(0), loadTextureBg = method(1, 2),
        loadTextureJoystick = method(1, 2), loadTextures = method(2, 3),
        setEventInterval = method(1), setRadius = method(1),
        addJoystickEventListener = listener,
    } },
    { class = "XPageView", type = "xui.XPageView", base = "xui.XScrollView", names = {
        addWidgetToPage = method(2), create = static(0, 1), getCurIndex = method(0),
        getDescription = method(0), getIndex = method(1), getPage = method(1),
        getPageCount = method(0), getPages = method(0), insertPage = method(2),
        jumpToPage = method(1), pushBackPage = method(1), pushFrontPage = method(1),
        refreshView = method(0), removeAllPages = method(0), removeFirstPage = method(0),
        removeLastPage = method(0), removePage = method(1), removePageByIndex = method(1),
        requestRefreshView = method(0), scrollToPage = method(1),
        setInnerContainerSize = method(1), setScorllDirection = method(1),
        addPageEventListener = listener,
    } },
    { class = "XCommon", type = "xui.XCommon", base = "cc.Ref", names = {
        createSprite = static(2), createSprite9S = static(3), getHighPrecisionTime = static(0),
        getInstance = static(0), isTtfFont = method(1), makeGrey = static(2),
        updateSprite = static(3), updateSprite9S = static(4), utf8CharCount = static(1),
        utf8FontCount = static(1), utf8TruncateByByteCount = static(2),
        utf8TruncateByCharCount = static(2), utf8TruncateByFontCount = static(2),
    } },
}

-- The engine's own tables are walked for what the game adds to them; the
-- three whose every name is listed are walked whole. Their bindings are
-- named lua_cocos2dx_<binding>_<name>. An engine method listed without its
-- forms (`engine`) is only looked for, not called.
local engine = { kind = "engine" }
M.engine = {
    { class = "cc.TextureCache", type = "cc.TextureCache", base = "cc.Ref", binding = "TextureCache",
      whole = true, names = {
        new = engine, reloadTexture = engine, setDelayClearTime = method(1),
        unbindAllImageAsync = engine, removeTextureForKey = engine,
        removeUnusedTextureForKeyEx = method(1), removeAllTextures = engine,
        getTotalBytes = method(0), getDescription = engine, clearDated = method(0),
        getTextureForKeyEx = method(1), getCachedTextureInfo = engine, addImage = engine,
        unbindImageAsync = engine, getTextureForKey = engine, addImageEx = method(1),
        removeUnusedTextures = engine, unloadTextureImage = method(1), removeTexture = engine,
        waitForQuit = engine,
    } },
    { class = "cc.SpriteFrameCache", type = "cc.SpriteFrameCache", binding = "SpriteFrameCache",
      whole = true, names = {
        addSpriteFrames = engine, addSpriteFrame = engine, clearPlistValueMap = method(0),
        removeUnusedSpriteFrames = engine, getSpriteFrame = engine,
        removeSpriteFramesFromFile = engine, init = engine, removeSpriteFrames = engine,
        removeSpriteFramesFromTexture = engine, removeSpriteFrameByName = engine,
        destroyInstance = engine, getInstance = engine,
    } },
    { class = "ccui.RichText", type = "ccui.RichText", binding = "ui_RichText", whole = true, names = {
        new = engine, insertElement = engine, setAnchorPoint = engine, pushBackElement = engine,
        ignoreContentAdaptWithSize = engine, setVerticalSpace = engine, formatText = engine,
        removeElement = engine, create = engine, setLimitMaxLine = method(1),
        enableOutline = method(2),
    } },
    { class = "cc.Texture2D", type = "cc.Texture2D", binding = "Texture2D", names = {
        getLastUseTime = method(0), release = method(0),
    } },
    { class = "cc.FileUtils", type = "cc.FileUtils", binding = "FileUtils", names = {
        getExternalPath = method(0), setFullPathCache = method(2),
    } },
    { class = "cc.Console", type = "cc.Console", binding = "Console", names = {
        update = method(1),
    } },
    { class = "ccui.Widget", type = "ccui.Widget", binding = "ui_Widget", names = {
        setEventIsToParent = method(1),
    } },
    { class = "ccui.Button", type = "ccui.Button", binding = "ui_Button", names = {
        getLabel = method(0),
    } },
}

-- Engine names that the demo's scripts and the binding descriptions call,
-- by the class of the object (or the class table) they are called on;
-- inherited names count, found through the class's base links.
M.engine_called = {
    { class = "cc.Director", names = { "getInstance", "getOpenGLView", "setOpenGLView",
        "setAnimationInterval", "setClearColor", "getConsole", "getTextureCache" } },
    { class = "cc.GLView", names = { "createWithRect", "setDesignResolutionSize" } },
    { class = "cc.Console", names = { "addCommand" } },
    { class = "cc.TextureCache", names = { "getTotalBytes" } },
    { class = "cc.Label", names = { "createWithTTF", "setString", "enableShadow", "setPosition" } },
    { class = "cc.Touch", names = { "getLocation" } },
    { class = "cc.Node", names = { "setPosition", "getParent", "addChild", "removeFromParent" } },
    { class = "cc.Ref", names = { "retain", "release" } },
    { class = "GameMap", names = { "retain" } },
    { class = "AnimateSprite", names = { "setPosition" } },
    { class = "ParticleSystemCommon", names = { "setPosition" } },
    { class = "XButton", names = { "setPosition" } },
    { class = "XLayout", names = { "setPosition", "addChild", "removeFromParent" } },
    { class = "XText", names = { "setPosition" } },
    { class = "tolua", names = { "cast", "type" } },
}

return M
