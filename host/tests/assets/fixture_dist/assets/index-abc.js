console.log("kelvra");
