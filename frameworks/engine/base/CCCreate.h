#pragma once
// The engine's create pattern: a new object, initialised by `init`, handed
// out autoreleased; one that fails to initialise is freed and null returned.
namespace cocos2d {

template <class T, class Init>
T* createAutoreleased(Init&& init) {
    T* object = new T();
    if (init(object)) {
        object->autorelease();
        return object;
    }
    delete object;
    return nullptr;
}

}  // namespace cocos2d
