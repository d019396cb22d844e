#ifndef OSTREL_BASE_CALLBACK_H_
#define OSTREL_BASE_CALLBACK_H_

#include <memory>
#include <type_traits>
#include <utility>

namespace ostrel {

template <typename Signature>
class OnceCallback;
template <typename Signature>
class RepeatingCallback;

namespace internal {

template <typename R, typename... Args>
struct CallableBase {
  virtual ~CallableBase() = default;
  virtual R Call(Args... args) = 0;
};

// A callable that a callback of type `Callback` with this signature can hold.
template <typename F, typename Callback, typename R, typename... Args>
concept HoldableBy = !std::is_same_v<std::decay_t<F>, Callback> && std::is_invocable_r_v<R, F&, Args...>;

template <typename F, typename R, typename... Args>
struct CallableImpl final : CallableBase<R, Args...> {
  explicit CallableImpl(F f) : f(std::move(f)) {}
  R Call(Args... args) override { return f(std::forward<Args>(args)...); }
  F f;
};

}  // namespace internal

// A callback that runs at most once; Run() consumes it. Holds any callable,
// including move-only lambdas. Destroying an unrun callback destroys what it
// carries.
template <typename R, typename... Args>
class OnceCallback<R(Args...)> {
 public:
  OnceCallback() = default;
  OnceCallback(std::nullptr_t) {}  // NOLINT: null callbacks read naturally
  template <internal::HoldableBy<OnceCallback, R, Args...> F>
  OnceCallback(F&& f)  // NOLINT: implicit, so lambdas convert
      : impl_(std::make_unique<internal::CallableImpl<std::decay_t<F>, R, Args...>>(std::forward<F>(f))) {}
  OnceCallback(RepeatingCallback<R(Args...)> cb);  // NOLINT: a repeating callback is also a once callback
  OnceCallback(OnceCallback&&) noexcept = default;
  OnceCallback& operator=(OnceCallback&&) noexcept = default;

  R Run(Args... args) && {
    auto impl = std::move(impl_);
    return impl->Call(std::forward<Args>(args)...);
  }
  bool is_null() const { return !impl_; }
  explicit operator bool() const { return impl_ != nullptr; }
  void Reset() { impl_.reset(); }

 private:
  std::unique_ptr<internal::CallableBase<R, Args...>> impl_;
};

// A copyable callback that can run many times; copies share what it carries.
template <typename R, typename... Args>
class RepeatingCallback<R(Args...)> {
 public:
  RepeatingCallback() = default;
  RepeatingCallback(std::nullptr_t) {}  // NOLINT
  template <internal::HoldableBy<RepeatingCallback, R, Args...> F,
            typename = std::enable_if_t<std::is_copy_constructible_v<std::decay_t<F>>>>
  RepeatingCallback(F&& f)  // NOLINT: implicit, so lambdas convert
      : impl_(std::make_shared<internal::CallableImpl<std::decay_t<F>, R, Args...>>(std::forward<F>(f))) {}

  R Run(Args... args) const { return impl_->Call(std::forward<Args>(args)...); }
  bool is_null() const { return !impl_; }
  explicit operator bool() const { return impl_ != nullptr; }
  void Reset() { impl_.reset(); }
  bool operator==(const RepeatingCallback& o) const { return impl_ == o.impl_; }

 private:
  std::shared_ptr<internal::CallableBase<R, Args...>> impl_;
};

template <typename R, typename... Args>
OnceCallback<R(Args...)>::OnceCallback(RepeatingCallback<R(Args...)> cb) {
  if (!cb) return;
  auto run = [cb = std::move(cb)](Args... args) -> R { return cb.Run(std::forward<Args>(args)...); };
  impl_ = std::make_unique<internal::CallableImpl<decltype(run), R, Args...>>(std::move(run));
}

using OnceClosure = OnceCallback<void()>;
using RepeatingClosure = RepeatingCallback<void()>;

}  // namespace ostrel

#endif  // OSTREL_BASE_CALLBACK_H_
