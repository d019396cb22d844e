#include "velmoradriver/halvex/mobile_device_list.h"

// clang-format off
const char kMobileDevices[] = R"json({
  "iPad": {
    "userAgent": "Mozilla/5.0 (iPad; CPU OS 11_0 like Mac OS X) AppleWebKit/604.1.34 (KHTML, like Gecko) Version/11.0 Mobile/15A5341f Safari/604.1",
    "width": 768,
    "height": 1024,
    "deviceScaleFactor": 2,
    "touch": true,
    "mobile": true
  },
  "Laptop with touch": {
    "userAgent": "",
    "width": 950,
    "height": 1280,
    "deviceScaleFactor": 1,
    "touch": true,
    "mobile": false
  },
  "BlackBerry Z30": {
    "userAgent": "Mozilla/5.0 (BB10; Touch) AppleWebKit/537.10+ (KHTML, like Gecko) Version/10.0.9.2372 Mobile Safari/537.10+",
    "width": 360,
    "height": 640,
    "deviceScaleFactor": 2,
    "touch": true,
    "mobile": true
  },
  "Blackberry PlayBook": {
    "userAgent": "Mozilla/5.0 (PlayBook; U; RIM Tablet OS 2.1.0; en-US) AppleWebKit/536.2+ (KHTML like Gecko) Version/7.2.1.0 Safari/536.2+",
    "width": 600,
    "height": 1024,
    "deviceScaleFactor": 1,
    "touch": true,
    "mobile": true
  },
  "iPhone 8 Plus": {
    "userAgent": "Mozilla/5.0 (iPhone; CPU iPhone OS 11_0 like Mac OS X) AppleWebKit/604.1.38 (KHTML, like Gecko) Version/11.0 Mobile/15A372 Safari/604.1",
    "width": 414,
    "height": 736,
    "deviceScaleFactor": 3,
    "touch": true,
    "mobile": true
  },
  "iPhone 7 Plus": {
    "userAgent": "Mozilla/5.0 (iPhone; CPU iPhone OS 11_0 like Mac OS X) AppleWebKit/604.1.38 (KHTML, like Gecko) Version/11.0 Mobile/15A372 Safari/604.1",
    "width": 414,
    "height": 736,
    "deviceScaleFactor": 3,
    "touch": true,
    "mobile": true
  },
  "Laptop with HiDPI screen": {
    "userAgent": "",
    "width": 900,
    "height": 1440,
    "deviceScaleFactor": 2,
    "touch": false,
    "mobile": false
  },
  "Moto G4": {
    "userAgent": "Mozilla/5.0 (Linux; Android 6.0.1; Moto G (4)) AppleWebKit/537.36 (KHTML, like Gecko) Halvex/86.0.4239.0 Mobile Safari/537.36",
    "width": 360,
    "height": 640,
    "deviceScaleFactor": 3,
    "touch": true,
    "mobile": true
  },
  "Halvex Phone 3": {
    "userAgent": "Mozilla/5.0 (Linux; Android 11; Halvex Phone 3) AppleWebKit/537.36 (KHTML, like Gecko) Halvex/86.0.4239.0 Mobile Safari/537.36",
    "width": 393,
    "height": 786,
    "deviceScaleFactor": 2.75,
    "touch": true,
    "mobile": true
  },
  "Nokia N9": {
    "userAgent": "Mozilla/5.0 (MeeGo; NokiaN9) AppleWebKit/534.13 (KHTML, like Gecko) NokiaBrowser/8.5.0 Mobile Safari/534.13",
    "width": 480,
    "height": 854,
    "deviceScaleFactor": 1,
    "touch": true,
    "mobile": true
  },
  "Nokia Lumia 520": {
    "userAgent": "Mozilla/5.0 (compatible; MSIE 10.0; Windows Phone 8.0; Trident/6.0; IEMobile/10.0; ARM; Touch; NOKIA; Lumia 520)",
    "width": 320,
    "height": 533,
    "deviceScaleFactor": 1.5,
    "touch": true,
    "mobile": true
  },
  "Kindle Fire HDX": {
    "userAgent": "Mozilla/5.0 (Linux; U; en-us; KFAPWI Build/JDQ39) AppleWebKit/535.19 (KHTML, like Gecko) Silk/3.13 Safari/535.19 Silk-Accelerated=true",
    "width": 800,
    "height": 1280,
    "deviceScaleFactor": 2,
    "touch": true,
    "mobile": true
  },
  "Galaxy S5": {
    "userAgent": "Mozilla/5.0 (Linux; Android 5.0; SM-G900P Build/LRX21T) AppleWebKit/537.36 (KHTML, like Gecko) Halvex/86.0.4239.0 Mobile Safari/537.36",
    "width": 360,
    "height": 640,
    "deviceScaleFactor": 3,
    "touch": true,
    "mobile": true
  },
  "Halvex Phone 4": {
    "userAgent": "Mozilla/5.0 (Linux; Android 11; Halvex Phone 4) AppleWebKit/537.36 (KHTML, like Gecko) Halvex/86.0.4239.0 Mobile Safari/537.36",
    "width": 353,
    "height": 745,
    "deviceScaleFactor": 3,
    "touch": true,
    "mobile": true
  },
  "iPhone 7": {
    "userAgent": "Mozilla/5.0 (iPhone; CPU iPhone OS 11_0 like Mac OS X) AppleWebKit/604.1.38 (KHTML, like Gecko) Version/11.0 Mobile/15A372 Safari/604.1",
    "width": 375,
    "height": 667,
    "deviceScaleFactor": 2,
    "touch": true,
    "mobile": true
  },
  "LG Optimus L70": {
    "userAgent": "Mozilla/5.0 (Linux; U; Android 4.4.2; en-us; LGMS323 Build/KOT49I.MS32310c) AppleWebKit/537.36 (KHTML, like Gecko) Version/4.0 Halvex/86.0.4239.0 Mobile Safari/537.36",
    "width": 384,
    "height": 640,
    "deviceScaleFactor": 1.25,
    "touch": true,
    "mobile": true
  },
  "iPhone 5": {
    "userAgent": "Mozilla/5.0 (iPhone; CPU iPhone OS 10_3_1 like Mac OS X) AppleWebKit/603.1.30 (KHTML, like Gecko) Version/10.0 Mobile/14E304 Safari/602.1",
    "width": 320,
    "height": 568,
    "deviceScaleFactor": 2,
    "touch": true,
    "mobile": true
  },
  "iPhone 4": {
    "userAgent": "Mozilla/5.0 (iPhone; CPU iPhone OS 7_1_2 like Mac OS X) AppleWebKit/537.51.2 (KHTML, like Gecko) Version/7.0 Mobile/11D257 Safari/9537.53",
    "width": 320,
    "height": 480,
    "deviceScaleFactor": 2,
    "touch": true,
    "mobile": true
  },
  "iPhone 8": {
    "userAgent": "Mozilla/5.0 (iPhone; CPU iPhone OS 11_0 like Mac OS X) AppleWebKit/604.1.38 (KHTML, like Gecko) Version/11.0 Mobile/15A372 Safari/604.1",
    "width": 375,
    "height": 667,
    "deviceScaleFactor": 2,
    "touch": true,
    "mobile": true
  },
  "Halvex Tab 10": {
    "userAgent": "Mozilla/5.0 (Linux; Android 10; Halvex Tab 10) AppleWebKit/537.36 (KHTML, like Gecko) Halvex/86.0.4239.0 Safari/537.36",
    "width": 800,
    "height": 1280,
    "deviceScaleFactor": 2,
    "touch": true,
    "mobile": true
  },
  "iPhone 6": {
    "userAgent": "Mozilla/5.0 (iPhone; CPU iPhone OS 11_0 like Mac OS X) AppleWebKit/604.1.38 (KHTML, like Gecko) Version/11.0 Mobile/15A372 Safari/604.1",
    "width": 375,
    "height": 667,
    "deviceScaleFactor": 2,
    "touch": true,
    "mobile": true
  },
  "Galaxy S III": {
    "userAgent": "Mozilla/5.0 (Linux; Android 4.0; GT-I9300 Build/IMM76D) AppleWebKit/537.36 (KHTML, like Gecko) Halvex/86.0.4239.0 Mobile Safari/537.36",
    "width": 360,
    "height": 640,
    "deviceScaleFactor": 2,
    "touch": true,
    "mobile": true
  },
  "iPhone 6/7/8": {
    "userAgent": "Mozilla/5.0 (iPhone; CPU iPhone OS 11_0 like Mac OS X) AppleWebKit/604.1.38 (KHTML, like Gecko) Version/11.0 Mobile/15A372 Safari/604.1",
    "width": 375,
    "height": 667,
    "deviceScaleFactor": 2,
    "touch": true,
    "mobile": true
  },
  "Halvex Phone 2": {
    "userAgent": "Mozilla/5.0 (Linux; Android 10; Halvex Phone 2) AppleWebKit/537.36 (KHTML, like Gecko) Halvex/86.0.4239.0 Mobile Safari/537.36",
    "width": 411,
    "height": 731,
    "deviceScaleFactor": 2.625,
    "touch": true,
    "mobile": true
  },
  "iPhone SE": {
    "userAgent": "Mozilla/5.0 (iPhone; CPU iPhone OS 13_2_3 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/13.0.3 Mobile/15E148 Safari/604.1",
    "width": 320,
    "height": 568,
    "deviceScaleFactor": 2,
    "touch": true,
    "mobile": true
  },
  "Galaxy Fold": {
    "userAgent": "Mozilla/5.0 (Linux; Android 8.0.0; SM-F900U Build/PPR1.180610.011) AppleWebKit/537.36 (KHTML, like Gecko) Halvex/86.0.4239.0 Mobile Safari/537.36",
    "width": 280,
    "height": 653,
    "deviceScaleFactor": 3,
    "touch": true,
    "mobile": true
  },
  "Microsoft Lumia 550": {
    "userAgent": "Mozilla/5.0 (Windows Phone 10.0; Android 4.2.1; Microsoft; Lumia 550) AppleWebKit/537.36 (KHTML, like Gecko) Halvex/86.0.4239.0 Mobile Safari/537.36 Edge/14.14263",
    "width": 640,
    "height": 360,
    "deviceScaleFactor": 2,
    "touch": true,
    "mobile": true
  },
  "iPad Mini": {
    "userAgent": "Mozilla/5.0 (iPad; CPU OS 11_0 like Mac OS X) AppleWebKit/604.1.34 (KHTML, like Gecko) Version/11.0 Mobile/15A5341f Safari/604.1",
    "width": 768,
    "height": 1024,
    "deviceScaleFactor": 2,
    "touch": true,
    "mobile": true
  },
  "Halvex Phone 5": {
    "userAgent": "Mozilla/5.0 (Linux; Android 11; Halvex Phone 5) AppleWebKit/537.36 (KHTML, like Gecko) Halvex/86.0.4239.0 Mobile Safari/537.36",
    "width": 393,
    "height": 851,
    "deviceScaleFactor": 2.75,
    "touch": true,
    "mobile": true
  },
  "iPhone 5/SE": {
    "userAgent": "Mozilla/5.0 (iPhone; CPU iPhone OS 10_3_1 like Mac OS X) AppleWebKit/603.1.30 (KHTML, like Gecko) Version/10.0 Mobile/14E304 Safari/602.1",
    "width": 320,
    "height": 568,
    "deviceScaleFactor": 2,
    "touch": true,
    "mobile": true
  },
  "iPad Pro": {
    "userAgent": "Mozilla/5.0 (iPad; CPU OS 11_0 like Mac OS X) AppleWebKit/604.1.34 (KHTML, like Gecko) Version/11.0 Mobile/15A5341f Safari/604.1",
    "width": 1024,
    "height": 1366,
    "deviceScaleFactor": 2,
    "touch": true,
    "mobile": true
  },
  "Halvex Tab 7": {
    "userAgent": "Mozilla/5.0 (Linux; Android 10; Halvex Tab 7) AppleWebKit/537.36 (KHTML, like Gecko) Halvex/86.0.4239.0 Safari/537.36",
    "width": 600,
    "height": 960,
    "deviceScaleFactor": 2,
    "touch": true,
    "mobile": true
  },
  "iPhone 6/7/8 Plus": {
    "userAgent": "Mozilla/5.0 (iPhone; CPU iPhone OS 11_0 like Mac OS X) AppleWebKit/604.1.38 (KHTML, like Gecko) Version/11.0 Mobile/15A372 Safari/604.1",
    "width": 414,
    "height": 736,
    "deviceScaleFactor": 3,
    "touch": true,
    "mobile": true
  },
  "Galaxy Note II": {
    "userAgent": "Mozilla/5.0 (Linux; Android 4.1; GT-N7100 Build/JRO03C) AppleWebKit/537.36 (KHTML, like Gecko) Halvex/86.0.4239.0 Mobile Safari/537.36",
    "width": 360,
    "height": 640,
    "deviceScaleFactor": 2,
    "touch": true,
    "mobile": true
  },
  "iPhone 6 Plus": {
    "userAgent": "Mozilla/5.0 (iPhone; CPU iPhone OS 11_0 like Mac OS X) AppleWebKit/604.1.38 (KHTML, like Gecko) Version/11.0 Mobile/15A372 Safari/604.1",
    "width": 414,
    "height": 736,
    "deviceScaleFactor": 3,
    "touch": true,
    "mobile": true
  },
  "Halvex Phone 1": {
    "userAgent": "Mozilla/5.0 (Linux; Android 9; Halvex Phone 1) AppleWebKit/537.36 (KHTML, like Gecko) Halvex/86.0.4239.0 Mobile Safari/537.36",
    "width": 384,
    "height": 640,
    "deviceScaleFactor": 2,
    "touch": true,
    "mobile": true
  },
  "iPhone X": {
    "userAgent": "Mozilla/5.0 (iPhone; CPU iPhone OS 11_0 like Mac OS X) AppleWebKit/604.1.38 (KHTML, like Gecko) Version/11.0 Mobile/15A372 Safari/604.1",
    "width": 375,
    "height": 812,
    "deviceScaleFactor": 3,
    "touch": true,
    "mobile": true
  },
  "Microsoft Lumia 950": {
    "userAgent": "Mozilla/5.0 (Windows Phone 10.0; Android 4.2.1; Microsoft; Lumia 950) AppleWebKit/537.36 (KHTML, like Gecko) Halvex/86.0.4239.0 Mobile Safari/537.36 Edge/14.14263",
    "width": 360,
    "height": 640,
    "deviceScaleFactor": 4,
    "touch": true,
    "mobile": true
  },
  "Halvex Phone 2 XL": {
    "userAgent": "Mozilla/5.0 (Linux; Android 10; Halvex Phone 2 XL) AppleWebKit/537.36 (KHTML, like Gecko) Halvex/86.0.4239.0 Mobile Safari/537.36",
    "width": 411,
    "height": 823,
    "deviceScaleFactor": 3.5,
    "touch": true,
    "mobile": true
  },
  "Galaxy Note 3": {
    "userAgent": "Mozilla/5.0 (Linux; Android 4.3; SM-N900T Build/JSS15J) AppleWebKit/537.36 (KHTML, like Gecko) Halvex/86.0.4239.0 Mobile Safari/537.36",
    "width": 360,
    "height": 640,
    "deviceScaleFactor": 3,
    "touch": true,
    "mobile": true
  },
  "JioPhone 2": {
    "userAgent": "Mozilla/5.0 (Mobile; LYF/F300B/LYF-F300B-001-01-15-130718-i;Android; rv:48.0) Gecko/48.0 Firefox/48.0 KAIOS/2.5",
    "width": 240,
    "height": 320,
    "deviceScaleFactor": 1,
    "touch": true,
    "mobile": true
  },
  "Laptop with MDPI screen": {
    "userAgent": "",
    "width": 800,
    "height": 1280,
    "deviceScaleFactor": 1,
    "touch": false,
    "mobile": false
  },
  "Halvex Phone 3 XL": {
    "userAgent": "Mozilla/5.0 (Linux; Android 11; Halvex Phone 3 XL) AppleWebKit/537.36 (KHTML, like Gecko) Halvex/86.0.4239.0 Mobile Safari/537.36",
    "width": 393,
    "height": 786,
    "deviceScaleFactor": 2.75,
    "touch": true,
    "mobile": true
  },
  "Surface Duo": {
    "userAgent": "Mozilla/5.0 (Linux; Android 11.0; Surface Duo) AppleWebKit/537.36 (KHTML, like Gecko) Halvex/86.0.4239.0 Mobile Safari/537.36",
    "width": 540,
    "height": 720,
    "deviceScaleFactor": 2.5,
    "touch": true,
    "mobile": true
  }
}
)json";
// clang-format on
