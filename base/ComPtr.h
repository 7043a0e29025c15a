#pragma once
#include <objbase.h>

#include <utility>

// Owning pointer to a COM interface: releases on destruction, move-only.
template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() { reset(); }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) {
            reset();
            m_p = std::exchange(other.m_p, nullptr);
        }
        return *this;
    }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

    // Address for APIs that hand out a new reference; releases the old one.
    T** put() {
        reset();
        return &m_p;
    }
    void** put_void() { return reinterpret_cast<void**>(put()); }

    void reset() {
        if (m_p) std::exchange(m_p, nullptr)->Release();
    }

    // QueryInterface into another owner; returns the HRESULT.
    template <typename U>
    HRESULT As(REFIID iid, ComPtr<U>& out) const {
        if (!m_p) return E_POINTER;
        return m_p->QueryInterface(iid, out.put_void());
    }

private:
    T* m_p = nullptr;
};

// Initialises COM for the calling thread and uninitialises it on
// destruction, but only when the initialisation succeeded.
class ComInitGuard {
public:
    explicit ComInitGuard(DWORD model = COINIT_APARTMENTTHREADED) : m_hr(CoInitializeEx(nullptr, model)) {}
    ~ComInitGuard() {
        if (SUCCEEDED(m_hr)) CoUninitialize();
    }
    ComInitGuard(const ComInitGuard&) = delete;
    ComInitGuard& operator=(const ComInitGuard&) = delete;

    // S_FALSE (already initialised on this thread) counts as success, and so
    // does a thread already in the other apartment model: COM works there,
    // only this guard must not uninitialise it.
    bool ok() const { return SUCCEEDED(m_hr) || m_hr == RPC_E_CHANGED_MODE; }
    HRESULT result() const { return m_hr; }

private:
    HRESULT m_hr;
};
